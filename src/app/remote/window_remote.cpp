#include "window_remote.h"

#include "show_window.h"

RemoteShowState WindowRemote::State() const {
    const ShowCore& core = Window.Core();
    RemoteShowState state;
    state.Timed = core.AutoAdvance;
    state.Playing = core.Playing();
    state.CanGoNext = core.CanGoNext();
    state.CanGoPrevious = core.CanGoPrevious();
    state.Index = core.ShownIndex();
    if (state.Index >= 0 && core.CurrentSlide) {
        // The captions as the album gives them; a list's free-text date is no date taken.
        const SlideItem& slide = *core.CurrentSlide;
        state.Path = QString::fromStdString(slide.Path);
        state.Title = QString::fromStdString(slide.Title);
        state.Memo = QString::fromStdString(slide.Memo);
    }
    return state;
}

void WindowRemote::Command(RemoteCommand command) { Window.OnRemoteCommand(command); }

void WindowRemote::Raise() {
    if (Window.HasEnded()) return;
    if (Window.isMinimized()) Window.showNormal();
    Window.raise();
    Window.activateWindow();
}
