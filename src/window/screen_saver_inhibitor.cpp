#include "screen_saver_inhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QFileInfo>
#include <QVariantMap>
#include <memory>

namespace {
constexpr int kCallTimeoutMs = 500;  // a desktop that does not answer must not stall the show

// The portal's flag for idleness (the screen saver and the display's power-off) and
// GNOME's flag of the same meaning.
constexpr uint32_t kPortalIdle = 8;
constexpr uint32_t kGnomeIdle = 8;

const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kPortalInterface = "org.freedesktop.portal.Inhibit";
const char* const kRequestInterface = "org.freedesktop.portal.Request";
const char* const kScreenSaverService = "org.freedesktop.ScreenSaver";
const char* const kScreenSaverPath = "/org/freedesktop/ScreenSaver";
const char* const kGnomeService = "org.gnome.SessionManager";
const char* const kGnomePath = "/org/gnome/SessionManager";

// The session bus, when there is one already: asking for one without a known bus could
// start a bus daemon of its own.
bool SessionBusKnown() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
           (!runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus")));
}

// An interface of a service on the session bus, or none when the bus or the service is missing.
std::unique_ptr<QDBusInterface> Interface(const char* service, const char* path, const char* interface) {
    if (!SessionBusKnown()) return nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return nullptr;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(QString::fromLatin1(service));
    if (!registered.isValid() || !registered.value()) return nullptr;
    auto i = std::make_unique<QDBusInterface>(QString::fromLatin1(service), QString::fromLatin1(path),
                                              QString::fromLatin1(interface), bus);
    if (!i->isValid()) return nullptr;
    i->setTimeout(kCallTimeoutMs);
    return i;
}
}  // namespace

void ScreenSaverInhibitor::Inhibit(const QString& reason) {
    if (Holder != None) return;
    const QString app = QCoreApplication::applicationName();
    if (auto portal = Interface(kPortalService, kPortalPath, kPortalInterface)) {
        // No parent window: the show's own is no toplevel the portal knows by name.
        const QVariantMap options{{QStringLiteral("reason"), reason}};
        const QDBusReply<QDBusObjectPath> request =
            portal->call(QStringLiteral("Inhibit"), QString(), kPortalIdle, options);
        if (request.isValid() && !request.value().path().isEmpty()) {
            RequestPath = request.value().path();
            Holder = Portal;
            return;
        }
    }
    if (auto saver = Interface(kScreenSaverService, kScreenSaverPath, kScreenSaverService)) {
        const QDBusReply<uint32_t> cookie = saver->call(QStringLiteral("Inhibit"), app, reason);
        if (cookie.isValid()) {
            Cookie = cookie.value();
            Holder = ScreenSaver;
            return;
        }
    }
    if (auto gnome = Interface(kGnomeService, kGnomePath, kGnomeService)) {
        const QDBusReply<uint32_t> cookie = gnome->call(QStringLiteral("Inhibit"), app, uint32_t(0), reason, kGnomeIdle);
        if (cookie.isValid()) {
            Cookie = cookie.value();
            Holder = GnomeSession;
        }
    }
}

void ScreenSaverInhibitor::Release() {
    const Service holder = Holder;
    Holder = None;
    switch (holder) {
        case None:
            return;
        case Portal: {
            if (!SessionBusKnown()) return;
            const QDBusMessage close = QDBusMessage::createMethodCall(
                QString::fromLatin1(kPortalService), RequestPath, QString::fromLatin1(kRequestInterface), QStringLiteral("Close"));
            QDBusConnection::sessionBus().call(close, QDBus::Block, kCallTimeoutMs);
            RequestPath.clear();
            return;
        }
        case ScreenSaver:
            if (auto saver = Interface(kScreenSaverService, kScreenSaverPath, kScreenSaverService))
                saver->call(QStringLiteral("UnInhibit"), Cookie);
            return;
        case GnomeSession:
            if (auto gnome = Interface(kGnomeService, kGnomePath, kGnomeService))
                gnome->call(QStringLiteral("Uninhibit"), Cookie);
            return;
    }
}
