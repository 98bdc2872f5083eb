#include "window_remote.h"

#include "mpris_metadata.h"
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
        // The captions as the show has them (a photo's own, read with its picture); a
        // list's free-text date is no date taken.
        const SlideItem& slide = *core.CurrentSlide;
        state.Path = QString::fromStdString(slide.Path);
        state.Title = QString::fromStdString(slide.Title);
        state.Memo = QString::fromStdString(slide.Memo);
        state.DateTaken = IsoDateTaken(slide.TakenAt);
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
