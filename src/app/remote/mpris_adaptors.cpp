/*
 * Answers MPRIS property reads from a State() snapshot taken at each read, and turns the playback
 * methods into show commands. The derived values come from the same free functions that
 * MprisService::Refresh uses, so a read and a change signal agree on how a state is presented.
 * Seek and SetPosition do nothing, and OpenUri is answered with an error through the service.
 */
#include "mpris_adaptors.h"

#include "mpris_metadata.h"
#include "mpris_service.h"

// The service is also the QObject parent: that is how Qt D-Bus finds the adaptor to export.
MprisRootAdaptor::MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), Service(service) {}

QString MprisRootAdaptor::Identity() const { return QStringLiteral("Olvanu! Tandiro"); }
QString MprisRootAdaptor::DesktopEntry() const { return QStringLiteral("brisu"); }
void MprisRootAdaptor::Raise() { Service->Show().Raise(); }
void MprisRootAdaptor::Quit() { Service->Show().Command(RemoteStop); }

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), Service(service) {}

// Without the leading :: the name would find this member, which takes no argument.
QString MprisPlayerAdaptor::PlaybackStatus() const { return ::PlaybackStatus(Service->Show().State()); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return SlideMetadata(Service->Show().State()); }
bool MprisPlayerAdaptor::CanGoNext() const { return Service->Show().State().CanGoNext; }
bool MprisPlayerAdaptor::CanGoPrevious() const { return Service->Show().State().CanGoPrevious; }
bool MprisPlayerAdaptor::CanPlay() const { return ::CanPlay(Service->Show().State()); }
bool MprisPlayerAdaptor::CanPause() const { return ::CanPause(Service->Show().State()); }

void MprisPlayerAdaptor::Next() { Service->Show().Command(RemoteNext); }
void MprisPlayerAdaptor::Previous() { Service->Show().Command(RemotePrevious); }
void MprisPlayerAdaptor::Pause() { Service->Show().Command(RemotePause); }
void MprisPlayerAdaptor::PlayPause() { Service->Show().Command(RemotePlayPause); }
void MprisPlayerAdaptor::Stop() { Service->Show().Command(RemoteStop); }
void MprisPlayerAdaptor::Play() { Service->Show().Command(RemotePlay); }
void MprisPlayerAdaptor::Seek(qlonglong) {}
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath&, qlonglong) {}
void MprisPlayerAdaptor::OpenUri(const QString&) {
    // The service holds the QDBusContext of the current call, so the error reply is sent from
    // there.
    Service->RefuseCall(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                        QStringLiteral("Brisu opens no files from outside a show"));
}
