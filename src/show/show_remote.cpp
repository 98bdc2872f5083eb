// Remote control's commands: the handlers of the keys that do the same.
#include "show_core.h"

void ShowCore::OnRemoteCommand(int command) {
    switch (command) {
        case RemoteNext: GoToNext(); break;
        case RemotePrevious: GoToPrevious(); break;
        case RemotePlayPause: TogglePlayPause(); break;
        case RemotePlay: Play(); break;
        case RemotePause: Pause(); break;
        case RemoteStop: Quit(); break;
        default: break;
    }
}
