// What remote control sees of a running show and asks of it. MprisService speaks for it on
// the session bus; the program binds it to the show window (WindowRemote), tests to a fake.
#pragma once

#include <QString>

#include "remote_command.h"

struct RemoteShowState {
    bool Playing = false;  // a timed show that is not paused
    bool Timed = false;    // the show advances on its timer (not played by hand)
    bool CanGoNext = false, CanGoPrevious = false;
    int Index = -1;  // the slide on the screen, from 0; -1 before the first picture
    QString Path;    // its picture file, as the album names it
    QString Title, Memo;
    QString DateTaken;  // ISO 8601, only where the photo's own date taken is known

    bool operator==(const RemoteShowState&) const = default;
};

class RemoteShow {
public:
    virtual ~RemoteShow() = default;
    virtual RemoteShowState State() const = 0;
    // Runs between effect steps when a transition is under way, otherwise at once.
    virtual void Command(RemoteCommand command) = 0;
    // Brings the show to the front (out of its minimised state).
    virtual void Raise() = 0;
};
