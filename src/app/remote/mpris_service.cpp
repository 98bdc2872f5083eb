/*
 * Keeps a RemoteShow reachable on the session bus between Start and Stop, and signals its changes.
 * Start registers the object and then the name, and stores a first snapshot in Told. Refresh
 * compares the current state with that snapshot and sends only the properties that differ. While
 * OnBus is false, Refresh and Stop return at once, so the show's signals may reach them before
 * Start or after the end.
 */
#include "mpris_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QStringList>

#include "mpris_adaptors.h"
#include "mpris_metadata.h"

namespace {
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
}  // namespace

bool SessionBusKnown() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus"));
}

MprisService::MprisService(RemoteShow& show, QObject* parent) : QObject(parent), Target(show) {
    // No pointer is kept: as children of this object the adaptors are deleted with it, and
    // ExportAdaptors looks for them there.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

MprisService::~MprisService() { Stop(); }

bool MprisService::Start() {
    if (OnBus) return true;
    if (!SessionBusKnown()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    // The object is registered before the name, so a client that sees the name appear finds the
    // player already there.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) return false;
    // The show that ends on a second start allows the one that begins to take the name.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        QString::fromLatin1(kServiceName), QDBusConnectionInterface::ReplaceExistingService,
        QDBusConnectionInterface::AllowReplacement);
    // Without the name the object is withdrawn too, so a failed Start leaves nothing registered
    // and can be tried again.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    OnBus = true;
    // The baseline for Refresh: clients read the first values themselves, and only later changes
    // are signalled.
    Told = Target.State();
    return true;
}

void MprisService::Stop() {
    if (!OnBus) return;
    OnBus = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(kServiceName));
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

void MprisService::Refresh() {
    if (!OnBus) return;
    const RemoteShowState now = Target.State();
    if (Told && *Told == now) return;
    const RemoteShowState before = Told.value_or(RemoteShowState{});
    Told = now;
    QVariantMap changed;
    const QVariantMap metadata = SlideMetadata(now);
    if (metadata != SlideMetadata(before)) changed.insert(QStringLiteral("Metadata"), metadata);
    if (PlaybackStatus(now) != PlaybackStatus(before))
        changed.insert(QStringLiteral("PlaybackStatus"), PlaybackStatus(now));
    if (now.CanGoNext != before.CanGoNext) changed.insert(QStringLiteral("CanGoNext"), now.CanGoNext);
    if (now.CanGoPrevious != before.CanGoPrevious) changed.insert(QStringLiteral("CanGoPrevious"), now.CanGoPrevious);
    if (CanPlay(now) != CanPlay(before)) changed.insert(QStringLiteral("CanPlay"), CanPlay(now));
    if (CanPause(now) != CanPause(before)) changed.insert(QStringLiteral("CanPause"), CanPause(now));
    // States can differ with no property changed, as when Timed flips while Index is -1; then no
    // signal goes out.
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The new values travel in the signal, so the last argument, the names of properties
    // invalidated without a value, stays empty.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void MprisService::RefuseCall(const QString& name, const QString& message) {
    // An error reply needs a D-Bus call to answer; when called directly from C++ this does
    // nothing.
    if (calledFromDBus()) sendErrorReply(name, message);
}
