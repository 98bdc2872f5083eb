// The playback machine: the three phases of a step, the effect loop and the input pump
// between its steps, the advance timer, pausing, the hand triggers and the bar's state.
#include "effect_codes.h"
#include "show_core.h"
#include "step_pacing.h"
#include "string_table.h"

void ShowCore::Step(bool preloadNext) {
    if (Interrupted || Closed) return;
    if (Phase == 1) {
        // The photo stops where it is: its leave effect starts from the last frame shown.
        EndMotion();
        if (!Slides.Advance()) {
            FadeOutSound();
            TogglePause(true);
            return;
        }
        if (SoundPending) {
            StartBackgroundSound();
            SoundPending = false;
        }
        Interrupted = false;
        SetPhase(2);
        EffectStep = 1;
    }
    if (Phase == 2) {
        // The leave effect draws the next picture: a read of it still under way holds the
        // advance here, not the input.
        if (ReadPending() && !HoldForRead(preloadNext)) return;
        const int changes = PhaseChanges;
        if (Settings.OutEffect > 0 && Started) RunOutEffect();
        if ((Interrupted || Paused) && !ManualStep) return;
        // A nested Step (resumed from a dialog inside the pump) has done this phase.
        if (Closed || PhaseChanges != changes) return;
        SwapPictures();
        SetPhase(3);
        EffectStep = 1;
        UpdateBar(!Started, false);
    }
    if (Phase == 3) {
        const int changes = PhaseChanges;
        RunInEffect();
        if ((Interrupted || Paused) && !ManualStep) return;
        if (Closed || PhaseChanges != changes) return;
        Started = true;
        StartTimer();
        StartMotion();
        if (preloadNext && LoadNext()) NextLoaded = true;
        SetPhase(1);
    }
}

bool ShowCore::EffectLoop(bool entering) {
    int32_t& effect = entering ? Settings.InEffect : Settings.OutEffect;
    int32_t& direction = entering ? Settings.InDirection : Settings.OutDirection;
    const int saved = effect;
    if (saved == EffectRandom) {
        if (ChosenEffect == 0) PickRandomEffect(ChosenEffect, direction, RandomClock);
    } else {
        ChosenEffect = saved;
    }
    const int total = entering ? InSteps : OutSteps;
    const int steps = entering && saved <= 0 ? 1 : total;  // no enter effect: one repaint
    const int changes = PhaseChanges;
    double dueMs = Platform.NowMs();  // the first step goes on the screen at once
    while (EffectStep <= steps) {
        effect = ChosenEffect;
        const bool draws = ChosenEffect > 0 && !(entering && ChosenEffect == EffectMove);
        if (draws)
            RunTransitionStep(Composition, CurrentPicture.get(), NextPicture.get(), total, EffectStep, ChosenEffect,
                              direction, PictureRect, ClientRect, Settings.BGColor, entering);
        Repaint(false);
        PresentedAtMs = Platform.NowMs();
        effect = saved;
        dueMs = NextStepDueMs(dueMs, PresentedAtMs, Platform.FrameIntervalMs());
        PumpInputUntil(dueMs);
        if ((Interrupted || Paused) && !ManualStep) return false;
        if (effect != saved || Closed) return false;
        // A Step run from the pump (a click by hand, a resume after a dialog) has taken
        // the show on: its EffectStep and step count are no longer this loop's.
        if (PhaseChanges != changes) return false;
        ++EffectStep;
    }
    return true;
}

void ShowCore::RunOutEffect() {
    if (EffectStep == 1) {
        ComputePictureRects();
        ChosenEffect = 0;
    }
    EffectLoop(false);
}

void ShowCore::RunInEffect() {
    if (EffectStep == 1) {
        AreaDirty = true;
        ComputePictureRects();
        ChosenEffect = 0;
        ClearMargins();
    }
    EffectLoop(true);
}

void ShowCore::PumpInput() {
    // Each step has a display frame of its own: wait for it, then take the input.
    PumpInputUntil(PresentedAtMs + Platform.FrameIntervalMs());
}

void ShowCore::PumpInputUntil(double untilMs) {
    Platform.WaitUntil(untilMs);
    for (const PendingInput& input : Platform.TakePendingInput()) {
        if (Closed) return;
        switch (input.Type) {
            case PendingInput::KeyDown:
                Interrupted = true;
                OnKeyDown(input.Key);
                break;
            case PendingInput::LeftButtonDown:
            case PendingInput::LeftButtonUp:
                // A control of the bar stops the transition, unless its command (given on
                // release) resumes it; the show window takes the press as a click; the
                // bar's own background does nothing.
                if (input.Target == PendingInput::BarControl) {
                    Interrupted = true;
                    if (input.Type == PendingInput::LeftButtonUp) OnCommand(input.BarCommand);
                } else if (input.Target == PendingInput::ShowWindow && input.Type == PendingInput::LeftButtonDown) {
                    OnLeftButtonDown();
                }
                break;
            case PendingInput::Remote:
                OnRemoteCommand(input.Key);
                break;
            case PendingInput::RightButtonDown:
                break;  // only key and left-button input is taken between steps
        }
    }
}

void ShowCore::StartTimer() {
    if (!AutoAdvance || TimerOn || Paused) return;
    if (Platform.StartTimer(kAdvanceTimer, Interval)) {
        TimerId = kAdvanceTimer;
        TimerOn = true;
    } else {
        AutoAdvance = false;  // no timer: the show goes on by hand
    }
}

void ShowCore::StopTimer() {
    if (!TimerOn) return;
    Platform.StopTimer(TimerId);
    TimerOn = false;
}

void ShowCore::OnTimer(int id) {
    if (!TimerOn || id != TimerId) return;
    StopTimer();
    if (!Paused) Step(true);
}

void ShowCore::TogglePause(bool rewind) {
    StopTimer();
    Platform.SetFocus();
    Paused = !Paused;
    // The rewind comes first: the bar's buttons follow the list as it is after the stop
    // (the first slide ready, nothing before it), not as it was on the last slide.
    if (rewind) {
        Slides.NewPass();  // shuffled: playing again is a new pass
        Slides.CurrentIndex = -1;
        LoadNext();
    }
    UpdateBar(false, true);
    if (!Paused) {
        Interrupted = false;
        Step(true);
    }
}

void ShowCore::Previous() {
    // Nothing comes before the first slide, nor before a list rewound at its end (-1),
    // whose next picture is already the first slide's.
    if (Slides.CurrentIndex <= 0) return;
    if (Slides.MarkedOnly) {
        const int i = Slides.PrevMarked();
        if (i < 0) return;
        Slides.CurrentIndex = i - 1;
    } else {
        Slides.CurrentIndex -= 2;
        LoadNext();
    }
    Step(false);
}

void ShowCore::NextByHand() {
    if (AutoAdvance) return;
    if (NextEnabled) Step(true);
    else AskEnd();
}

void ShowCore::PreviousByHand() {
    if (AutoAdvance) return;
    Previous();
}

void ShowCore::AskEnd() {
    StopTimer();
    SuspendPaint = DialogOpen = true;
    const MessageAnswer answer =
        Platform.Messages().ShowMessage(LoadString(107), "Brisu", MessageButtons::YesNo, MessageIcon::Question);
    if (answer == MessageAnswer::Yes) {
        Quit();
        return;
    }
    SuspendPaint = DialogOpen = false;
    Repaint(true);
    Platform.SetFocus();
    ResumeAfterDialog();
}

void ShowCore::ResumeAfterDialog() {
    if (!CanResume()) return;
    Interrupted = false;
    Step(true);
}

void ShowCore::UpdateBar(bool refreshCount, bool refreshPlayButton) {
    // The navigation state is kept whether or not the bar shows it: a click by hand on
    // the last slide asks to end the show with the bar hidden too, rather than running
    // into the end of the list and pausing a show that nothing could then resume.
    const SlideList& s = Slides;
    PrevEnabled = !(s.CurrentIndex <= 0 || (s.MarkedOnly && s.PrevMarked() < 0));
    NextEnabled = true;
    if (s.CurrentIndex == s.LastIndex && (s.RepeatMode == 0 || s.MarkedOnly || (s.RepeatMode == 2 && !s.AnyMarked())))
        NextEnabled = false;
    if (s.CurrentIndex < s.LastIndex && s.MarkedOnly && s.NextMarked() < 0) NextEnabled = false;
    if (!Settings.ShowControlBar) return;
    ShowPlatform::BarState state;
    // While a picture leaves the list has already advanced: the page is the one still on
    // the screen, the last one when the list has wrapped to the first.
    state.Page = s.CurrentIndex + 1 - (Phase == 2 ? 1 : 0);
    if (state.Page == 0) state.Page = s.LastIndex + 1;
    state.PageCount = s.LastIndex + 1;
    state.PrevEnabled = PrevEnabled && (!AutoAdvance || Paused);
    state.NextEnabled = NextEnabled && (!AutoAdvance || Paused);
    state.PlayEnabled = AutoAdvance;
    state.Playing = AutoAdvance && !Paused;
    state.RefreshCount = refreshCount;
    state.RefreshPlayButton = refreshPlayButton;
    Platform.ShowBar(state);
}
