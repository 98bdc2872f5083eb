#include "screen_saver_inhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <memory>

namespace {
constexpr int kCallTimeoutMs = 500;  // a desktop that does not answer must not stall the show
const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";

// The service's interface, or none when the bus or the service is missing.
std::unique_ptr<QDBusInterface> Service() {
    // Without a known session bus, asking for one could start a bus daemon of its own.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus"))))
        return nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return nullptr;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(QString::fromLatin1(kService));
    if (!registered.isValid() || !registered.value()) return nullptr;
    auto service = std::make_unique<QDBusInterface>(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                    QString::fromLatin1(kService), bus);
    if (!service->isValid()) return nullptr;
    service->setTimeout(kCallTimeoutMs);
    return service;
}
}  // namespace

void ScreenSaverInhibitor::Inhibit(const QString& reason) {
    if (HeldCookie) return;
    auto service = Service();
    if (!service) return;
    const QDBusReply<uint32_t> cookie =
        service->call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(), reason);
    if (cookie.isValid()) HeldCookie = cookie.value();
}

void ScreenSaverInhibitor::Release() {
    if (!HeldCookie) return;
    const uint32_t cookie = HeldCookie;
    HeldCookie = 0;
    if (auto service = Service()) service->call(QStringLiteral("UnInhibit"), cookie);
}
