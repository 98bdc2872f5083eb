// Navigation in any mode (next, previous, first, last), play and pause of a timed show,
// and the interval changed live with its notice line.
#include <algorithm>

#include "play_interval.h"
#include "show_core.h"
#include "string_table.h"

namespace {
constexpr int kNoticeMs = 1000;  // how long a notice stays on the screen
constexpr int kStringInterval = 2201;  // "Intervallo: %s"

// Sets the effect settings to none for a move that finishes a transition at once, and
// gives them back when it goes out of scope.
class EffectsOff {
public:
    EffectsOff(ShowSettings& settings, bool off)
        : Settings(settings), In(settings.InEffect), Out(settings.OutEffect), Off(off) {
        if (Off) Settings.InEffect = Settings.OutEffect = 0;
    }
    ~EffectsOff() {
        if (Off) Settings.InEffect = In, Settings.OutEffect = Out;
    }

private:
    ShowSettings& Settings;
    int32_t In, Out;
    bool Off;
};
}  // namespace

int ShowCore::ShownIndex() const {
    if (!CurrentSlide) return -1;
    for (int i = 0; i < Slides.ItemCount(); ++i)
        if (&Slides.Item(i) == CurrentSlide) return i;
    return -1;
}

bool ShowCore::CanGoNext() const {
    if (!Started || Closed) return false;
    const SlideList& s = Slides;
    if (Phase == 2) return true;  // the list has advanced: that slide is still to come
    if (s.CurrentIndex < s.LastIndex) return !(s.MarkedOnly && s.NextMarked() < 0);
    return !(s.RepeatMode == 0 || s.MarkedOnly || (s.RepeatMode == 2 && !s.AnyMarked()));
}

bool ShowCore::CanGoPrevious() const {
    if (!Started || Closed) return false;
    return ShownIndex() > 0 && !Slides.MarkedOnly;
}

void ShowCore::MoveByHand(const std::function<void()>& move) {
    StopTimer();
    Platform.SetFocus();
    const bool between = Phase == 1;
    const EffectsOff off(Settings, !between);
    const bool wasManual = ManualStep;
    // A paused show steps all the same; a transition in progress is finished as the bar's
    // next button finishes it.
    ManualStep = wasManual || Paused || !between;
    Interrupted = false;
    move();
    ManualStep = wasManual;
    UpdateBar(false, false);
}

void ShowCore::GoToNext() {
    if (!Started || Closed) return;
    if (!CanGoNext()) {
        if (!AutoAdvance) AskEnd();
        return;
    }
    MoveByHand([this] {
        if (Phase == 3) {
            Step(true);  // the entering slide first, then the one after it
            StopTimer();
        }
        Step(true);
    });
}

void ShowCore::GoToPrevious() {
    if (!CanGoPrevious()) return;
    MoveByHand([this] {
        // From the slide on the screen: during a leave effect the list has already advanced,
        // and at the end of a timed show it has been rewound for the next play.
        Slides.CurrentIndex = ShownIndex();
        SetPhase(1);
        Previous();
    });
}

void ShowCore::GoToFirst() { GoToSlide(0); }
void ShowCore::GoToLast() { GoToSlide(Slides.LastIndex); }

void ShowCore::GoToSlide(int index) {
    if (!Started || Closed || Slides.MarkedOnly || Slides.LastIndex < 0) return;
    index = std::clamp(index, 0, Slides.LastIndex);
    if (Phase == 1 && index == ShownIndex()) return;
    MoveByHand([this, index] {
        SetPhase(1);
        // The picture of that slide becomes the next one; an unreadable one leaves the album
        // and the one after it (for the last: the new last) is tried.
        bool loaded = false;
        for (int tries = Slides.LastIndex + 1; tries > 0 && !loaded; --tries) {
            Slides.CurrentIndex = std::min(index, Slides.LastIndex) - 1;
            loaded = LoadNext();
        }
        if (loaded) Step(true);
        else Slides.CurrentIndex = std::max(ShownIndex(), 0);
    });
}

void ShowCore::TogglePlayPause() {
    if (!AutoAdvance || Closed) return;
    TogglePause(false);
}

void ShowCore::Play() {
    if (Paused) TogglePlayPause();
}

void ShowCore::Pause() {
    if (!Paused) TogglePlayPause();
}

void ShowCore::ChangeInterval(int direction) {
    if (!AutoAdvance || Closed || direction == 0) return;
    Interval = StepIntervalMs(Interval, direction);
    Settings.IntervalMs = Interval;
    Settings.PlaySpeed = NearestPlaySpeed(Interval);
    IntervalChangedLive = true;
    if (TimerOn) {
        StopTimer();
        StartTimer();
    }
    ShowNotice(FormatString(kStringInterval, {DisplayIntervalSeconds(Interval)}));
}

void ShowCore::ShowNotice(const std::string& text) {
    const int L = Platform.LineHeight();
    const int w = Platform.TextWidth(text) + L;  // half a line of background each side
    const int W = ClientRect.Width();
    const bool replacing = NoticeShown;
    const ZRect old = Notice.Rect;
    Notice.Shown = NoticeShown = true;
    Notice.Text = text;
    Notice.Rect = {std::max(0, (W - w) / 2), ClientRect.top + L / 2, std::min(W, (W - w) / 2 + w), ClientRect.top + L / 2 + L};
    Platform.StartNoticeTimer(kNoticeMs);
    if (replacing && !(old == Notice.Rect)) {
        // A narrower line leaves part of the old one behind: the whole screen again.
        Repaint(true);
        return;
    }
    Platform.Invalidate(Notice.Rect);
    ValidateBar();
    Platform.UpdateWindow();
}

void ShowCore::OnNoticeTimer() {
    if (!NoticeShown || Closed) return;
    NoticeShown = Notice.Shown = false;
    // What lay under the line: the background, the caption lines and the picture.
    Repaint(true);
}
