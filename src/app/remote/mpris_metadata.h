// The MPRIS "Metadata" of the slide on the screen, and the player's other derived values.
#pragma once

#include <QString>
#include <QVariantMap>
#include <string>

#include "remote_show.h"

// The object path that names slide `index` (mpris:trackid); every slide has its own, and
// "/org/mpris/MediaPlayer2/TrackList/NoTrack" stands for none.
QString SlideTrackId(int index);

// mpris:trackid; xesam:title (the slide's title, else its file name); xesam:contentCreated
// (the date taken, only where the photo has one); xesam:comment (the memo, when there is
// one); mpris:artUrl (the photo as a file:// URL, relative paths taken from the current
// folder as the show takes them). Empty before the first picture.
QVariantMap SlideMetadata(const RemoteShowState& state);

// "Playing" for a timed show that plays; "Paused" for a paused one and for a show played
// by hand.
QString PlaybackStatus(const RemoteShowState& state);

// What MPRIS means by them: CanPlay, that there is a slide on the screen to speak of
// (clients such as playerctl show no metadata of a player that cannot play; in a show
// played by hand Play then does nothing); CanPause, that the show is a timed one. Neither
// depends on whether it plays or is paused at the moment.
bool CanPlay(const RemoteShowState& state);
bool CanPause(const RemoteShowState& state);

// A slide's date taken as the album has it ("YYYY-MM-DD HH:MM:SS", the time optional) in
// ISO 8601 ("YYYY-MM-DDTHH:MM:SS"); empty stays empty.
QString IsoDateTaken(const std::string& takenAt);
