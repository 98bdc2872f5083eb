// Commands from remote control (media applets, phones, playerctl), taken by the show like
// its keys: between effect steps while a transition runs.
#pragma once

enum RemoteCommand {
    RemoteNext = 1,
    RemotePrevious,
    RemotePlayPause,
    RemotePlay,
    RemotePause,
    RemoteStop,  // ends the show, as Escape does
};
