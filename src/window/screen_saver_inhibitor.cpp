#include "screen_saver_inhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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

// The Inhibit call of each service. A service that is not running is not started for it
// (no auto-start): the bus answers at once that it is unknown, and the next is asked.
QDBusMessage InhibitCall(ScreenSaverInhibitor::Service service, const QString& reason) {
    const QString app = QCoreApplication::applicationName();
    QDBusMessage call;
    switch (service) {
        case ScreenSaverInhibitor::Portal:
            // No parent window: the show's own is no toplevel the portal knows by name.
            call = QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                                                  QString::fromLatin1(kPortalInterface), QStringLiteral("Inhibit"));
            call << QString() << kPortalIdle << QVariantMap{{QStringLiteral("reason"), reason}};
            break;
        case ScreenSaverInhibitor::ScreenSaver:
            call = QDBusMessage::createMethodCall(QString::fromLatin1(kScreenSaverService),
                                                  QString::fromLatin1(kScreenSaverPath),
                                                  QString::fromLatin1(kScreenSaverService), QStringLiteral("Inhibit"));
            call << app << reason;
            break;
        case ScreenSaverInhibitor::GnomeSession:
            call = QDBusMessage::createMethodCall(QString::fromLatin1(kGnomeService), QString::fromLatin1(kGnomePath),
                                                  QString::fromLatin1(kGnomeService), QStringLiteral("Inhibit"));
            call << app << uint32_t(0) << reason << kGnomeIdle;
            break;
        case ScreenSaverInhibitor::None: break;
    }
    call.setAutoStartService(false);
    return call;
}
}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor() = default;

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    Release();
    // An answer still to come is waited for, so that no hold outlives the inhibitor.
    if (Pending) {
        // The call itself, not its watcher, whose wait would deliver the answer to it.
        QDBusPendingCall reply = *Pending;
        Pending.reset();
        reply.waitForFinished();
        Answered(PendingService, reply);
    }
}

void ScreenSaverInhibitor::Inhibit(const QString& reason) {
    Wanted = true;
    if (Holder != None || Pending) return;
    Reason = reason;
    Ask(Portal);
}

void ScreenSaverInhibitor::Ask(Service service) {
    if (service == None || !SessionBusKnown()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    Pending = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(InhibitCall(service, Reason), kCallTimeoutMs));
    PendingService = service;
    QObject::connect(Pending.get(), &QDBusPendingCallWatcher::finished, Pending.get(), [this](QDBusPendingCallWatcher* watcher) {
        const QDBusPendingCall reply = *watcher;
        const Service service = PendingService;
        Pending.release()->deleteLater();  // not deleted inside its own signal
        Answered(service, reply);
    });
}

void ScreenSaverInhibitor::Answered(Service service, const QDBusPendingCall& reply) {
    PendingService = None;
    bool held = false;
    if (service == Portal) {
        const QDBusPendingReply<QDBusObjectPath> request = reply;
        if (request.isValid() && !request.value().path().isEmpty()) RequestPath = request.value().path(), held = true;
    } else {
        const QDBusPendingReply<uint32_t> cookie = reply;
        if (cookie.isValid()) Cookie = cookie.value(), held = true;
    }
    if (held) {
        Holder = service;
        if (!Wanted) Release();  // released while it was asked for
        return;
    }
    if (!Wanted) return;
    Ask(service == Portal ? ScreenSaver : service == ScreenSaver ? GnomeSession : None);
}

void ScreenSaverInhibitor::Release() {
    Wanted = false;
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
