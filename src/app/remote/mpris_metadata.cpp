/*
 * Turns a RemoteShowState into the values that MPRIS clients see. The functions keep nothing
 * between calls, so the service can run them on an older and a newer state and compare the
 * results.
 */
#include "mpris_metadata.h"

#include <QDBusObjectPath>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

QString SlideTrackId(int index) {
    if (index < 0) return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    return QStringLiteral("/io/github/brisu/Brisu/Slide/%1").arg(index);
}

QVariantMap SlideMetadata(const RemoteShowState& state) {
    QVariantMap map;
    if (state.Index < 0) return map;
    // MPRIS wants the track id as a D-Bus object path, not as a plain string.
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(SlideTrackId(state.Index))));
    QString title = state.Title;
    if (title.isEmpty()) title = QFileInfo(state.Path).fileName();
    map.insert(QStringLiteral("xesam:title"), title);
    if (!state.DateTaken.isEmpty()) map.insert(QStringLiteral("xesam:contentCreated"), state.DateTaken);
    // xesam:comment is a list of strings by definition, so even a single memo is wrapped.
    if (!state.Memo.isEmpty()) map.insert(QStringLiteral("xesam:comment"), QStringList{state.Memo});
    if (!state.Path.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(state.Path).absoluteFilePath()).toEncoded()));
    return map;
}

QString PlaybackStatus(const RemoteShowState& state) {
    return state.Playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

bool CanPlay(const RemoteShowState& state) { return state.Index >= 0; }
bool CanPause(const RemoteShowState& state) { return state.Index >= 0 && state.Timed; }

QString IsoDateTaken(const std::string& takenAt) {
    QString iso = QString::fromStdString(takenAt).trimmed();
    // "2004-05-06 07:08:09" has its blank at index 10, which becomes T; a bare date has only ten
    // characters and stays as it is.
    if (iso.size() > 10 && iso[10] == u' ') iso[10] = u'T';
    return iso;
}
