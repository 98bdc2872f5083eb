// The running show as remote control sees it: the show window's core read for the state,
// its commands handed to the window, which takes them between effect steps.
#pragma once

#include "remote_show.h"

class CShowWnd;

class WindowRemote : public RemoteShow {
public:
    explicit WindowRemote(CShowWnd& window) : Window(window) {}

    RemoteShowState State() const override;
    void Command(RemoteCommand command) override;
    void Raise() override;

private:
    CShowWnd& Window;
};
