#include "show_core.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "effect_codes.h"
#include "string_table.h"

namespace {
bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

ZRect Intersect(const ZRect& a, const ZRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Inside(const ZRect& inner, const ZRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}
}  // namespace

ShowCore::ShowCore(SlideList& slides, ShowPlatform& platform, std::string settingsPath, const std::string& programFolder)
    : Slides(slides), Platform(platform), SettingsPath(std::move(settingsPath)) {
    Settings = ReadSettings(SettingsPath);
    Slides.RepeatMode = Settings.RepeatMode;
    ShowTimings timings;
    DeriveTimings(Settings, timings, Paused);
    Interval = timings.Interval, AutoAdvance = timings.AutoAdvance, InSteps = timings.InSteps, OutSteps = timings.OutSteps;
    // Without the BMP plug-in pictures are read through the JPEG plug-in alone.
    UseJpegRoute = !FileExists(programFolder + "wbqbmp32.so");
    Composition = std::make_unique<ZIsm>();
    CurrentPicture = std::make_unique<ZJpegIsm>(UseJpegRoute);
    NextPicture = std::make_unique<ZJpegIsm>(UseJpegRoute);
    ClipPicture = std::make_unique<ZJpegIsm>(false);
    LoadClip();
}

// ---- Playback -------------------------------------------------------------------------

void ShowCore::Step(bool preloadNext) {
    if (Interrupted || Closed) return;
    if (Phase == 1) {
        if (!Slides.Advance()) {
            TogglePause(true);
            return;
        }
        if (SoundPending) {
            StopSounds(true, true);
            PlaySoundFile(Settings.SoundPath, true, Settings.WannaRepeatSound != 0);
            SoundPending = false;
        }
        Interrupted = false;
        SetPhase(2);
        EffectStep = 1;
    }
    if (Phase == 2) {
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
    while (EffectStep <= steps) {
        effect = ChosenEffect;
        const bool draws = ChosenEffect > 0 && !(entering && ChosenEffect == EffectMove);
        if (draws)
            RunTransitionStep(Composition, CurrentPicture.get(), NextPicture.get(), total, EffectStep, ChosenEffect,
                              direction, PictureRect, ClientRect, Settings.BGColor, entering);
        Repaint(false);
        PresentedAtMs = Platform.NowMs();
        effect = saved;
        PumpInput();
        if ((Interrupted || Paused) && !ManualStep) return false;
        if (effect != saved || Closed) return false;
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
    Platform.WaitUntil(PresentedAtMs + Platform.FrameIntervalMs());
    for (const PendingInput& input : Platform.TakePendingInput()) {
        if (Closed) return;
        switch (input.Type) {
            case PendingInput::KeyDown:
                Interrupted = true;
                OnKeyDown(input.Key);
                break;
            case PendingInput::LeftButtonDown:
            case PendingInput::LeftButtonUp:
                if (input.OnBarControl) Interrupted = true;
                if (input.OnBarControl && input.Type == PendingInput::LeftButtonUp) OnCommand(input.BarCommand);
                else if (!input.OnBarControl && input.Type == PendingInput::LeftButtonDown) OnLeftButtonDown();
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
    UpdateBar(false, true);
    if (rewind) {
        Slides.CurrentIndex = -1;
        LoadNext();
    }
    if (!Paused) {
        Interrupted = false;
        Step(true);
    }
}

void ShowCore::Previous() {
    if (Slides.CurrentIndex == 0) return;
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

void ShowCore::OnCommand(int command) {
    const int savedIn = Settings.InEffect, savedOut = Settings.OutEffect;
    switch (command) {
        case CommandNext:
            Platform.SetFocus();
            UpdateBar(false, false);
            Settings.InEffect = Settings.OutEffect = 0;
            ManualStep = true;
            Interrupted = false;
            if (Phase == 3) Step(true);  // finish the interrupted enter phase first
            Step(true);
            Settings.InEffect = savedIn, Settings.OutEffect = savedOut;
            ManualStep = false;
            break;
        case CommandPrevious:
            Platform.SetFocus();
            UpdateBar(false, false);
            Settings.InEffect = Settings.OutEffect = 0;
            Interrupted = false;
            SetPhase(1);
            ManualStep = true;
            Previous();
            ManualStep = false;
            Settings.InEffect = savedIn, Settings.OutEffect = savedOut;
            break;
        case CommandPlayPause:
            TogglePause(false);
            break;
        default:
            break;
    }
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
    if (!Settings.ShowControlBar) return;
    const SlideList& s = Slides;
    PrevEnabled = !(s.CurrentIndex == 0 || (s.MarkedOnly && s.PrevMarked() < 0));
    NextEnabled = true;
    if (s.CurrentIndex == s.LastIndex && (s.RepeatMode == 0 || s.MarkedOnly || (s.RepeatMode == 2 && !s.AnyMarked())))
        NextEnabled = false;
    if (s.CurrentIndex < s.LastIndex && s.MarkedOnly && s.NextMarked() < 0) NextEnabled = false;
    ShowPlatform::BarState state;
    state.Page = s.CurrentIndex + 1;
    state.PageCount = s.LastIndex + 1;
    state.PrevEnabled = PrevEnabled && (!AutoAdvance || Paused);
    state.NextEnabled = NextEnabled && (!AutoAdvance || Paused);
    state.PlayEnabled = AutoAdvance;
    state.Playing = AutoAdvance && !Paused;
    state.RefreshCount = refreshCount;
    state.RefreshPlayButton = refreshPlayButton;
    Platform.ShowBar(state);
}

// ---- Window events ----------------------------------------------------------------------

void ShowCore::MakeVisible() { Platform.ShowWindow(); }

void ShowCore::OnFirstShow(const ZRect& clientRect) {
    if (Started) return;
    ClientRect = clientRect;
    ClientRect.right += 1;
    ClientRect.bottom += 1;
    BarRect = ClientRect;
    BarRect.top = ClientRect.bottom - ClientRect.top - Platform.BarHeight() - 1;
    ComputeArea();
    Platform.SetFocus();
}

void ShowCore::OnKeyDown(int key) {
    switch (key) {
        case KeyEnter: case KeySpace: case KeyPageDown:
            if (Phase == 1) OnLeftButtonDown();
            break;
        case KeyPageUp:
            if (Phase == 1) OnRightButtonDown();
            break;
        case KeyEscape:
            Quit();
            break;
        default:
            break;
    }
    if (key != KeyEscape) Interrupted = false;  // keys do not stop a transition
}

void ShowCore::OnLeftButtonDown() { NextByHand(); }
void ShowCore::OnRightButtonDown() { PreviousByHand(); }

void ShowCore::OnMouseMove() {
    if (!AppActive) return;
    Platform.SetFocus();
    if (Interrupted && CanResume()) {
        Interrupted = false;
        Step(true);
    }
}

void ShowCore::OnActivate(bool active) {
    if (!Started) {
        AppActive = active;
        return;
    }
    Repaint(true);
    if (active) {
        AppActive = true;
        if (!DialogOpen) {
            SuspendPaint = false;
            Interrupted = false;
            Step(true);
        }
    } else {
        if (!DialogOpen) Hide();
        AppActive = false;
        Interrupted = true;
        SuspendPaint = true;
    }
}

void ShowCore::OnMidiFinished(bool successful) {
    if (successful && Settings.WannaRepeatSound) SoundPending = true;
}

// ---- Pictures and layout ------------------------------------------------------------------

bool ShowCore::LoadNext() {
    if (Slides.CurrentIndex >= Slides.LastIndex) return false;
    for (;;) {
        const auto path = Slides.NextPath();
        const bool read = path && !path->empty() &&
                          (UseJpegRoute ? NextPicture->LoadJpegFast(*path) : LoadWithCommonDecoder(*NextPicture, *path));
        if (read) {
            NextSize = {NextPicture->Width(), NextPicture->Height};
            PreparePicture(*NextPicture);
            return true;
        }
        // An unreadable picture leaves the album; the page count shrinks.
        if (!Slides.RemoveNext()) return false;
        UpdateBar(true, false);
    }
}

bool ShowCore::PreparePicture(ZIsm& picture) { return ::PreparePicture(picture, Settings.ViewSize, Platform.ScreenHeight()); }

bool ShowCore::ScalePicture(ZIsm& picture, ZSize size) {
    return ::ScalePicture(picture, Settings.ViewSize, Platform.ScreenHeight(), size);
}

void ShowCore::SwapPictures() {
    std::swap(CurrentPicture, NextPicture);
    std::swap(CurrentSize, NextSize);
    CurrentSlide = &Slides.CurrentItem();
    Composition = std::make_unique<ZIsm>();
    Composition->CopyImage(*CurrentPicture, kStoreAny);
}

void ShowCore::LoadClip() {
    if (LoadWithCommonDecoder(*ClipPicture, Settings.ClipPath)) ClipPicture->EnableWrap(true);
    else Settings.ClipPath.clear();
}

void ShowCore::ComputeArea() {
    const int W = ClientRect.Width(), H = ClientRect.Height();
    const int dx = W / 8;
    const int dy = Settings.ViewSize == 0 ? H / 5 : Settings.ViewSize == 1 ? H / 10 : Settings.ViewSize == 2 ? 1 : dx;
    PictureArea = ClientRect;
    if (Settings.ViewSize != kViewOwnSize) {
        PictureArea.left += dx, PictureArea.right -= dx;
        PictureArea.top += dy, PictureArea.bottom -= dy;
    }
    LeftStrip = {0, PictureArea.top, PictureArea.left, PictureArea.bottom};
    RightStrip = {PictureArea.right - 1, PictureArea.top, ClientRect.right, PictureArea.bottom};
}

void ShowCore::ComputePictureRects() {
    PrevPictureRect = PictureRect;
    const int w = Composition ? Composition->Width() : 0, h = Composition ? Composition->Height : 0;
    CentredRect = CentreRect(w, h, ClientRect);
    if (Settings.OutEffect == EffectMove && !AreaDirty)
        PictureRect = CentreRect(std::max(w, NextPicture->Width()), std::max(h, NextPicture->Height), ClientRect);
    else
        PictureRect = CentredRect;
    PictureRect.bottom = std::min(PictureRect.bottom, Settings.ShowControlBar ? BarRect.top : ClientRect.bottom);
}

void ShowCore::ApplySettings(const ShowSettings& sheet, bool applyLayout) {
    const ShowSettings old = Settings;
    Settings = sheet;
    Slides.RepeatMode = sheet.RepeatMode;
    WriteSettings(Settings, SettingsPath);
    if (applyLayout && Settings.ViewSize != old.ViewSize) {
        ScalePicture(*CurrentPicture, CurrentSize);
        ScalePicture(*Composition, CurrentSize);
        if (NextLoaded) ScalePicture(*NextPicture, NextSize);
        EffectStep = 1;
        AreaDirty = true;
        ComputePictureRects();
        ComputeArea();
    }
    if (Settings.RepeatMode != 2) Slides.MarkedOnly = false;
    if ((Phase == 2 && Settings.OutEffect != old.OutEffect) || (Phase == 3 && Settings.InEffect != old.InEffect)) {
        Composition = std::make_unique<ZIsm>();
        Composition->CopyImage(*CurrentPicture, kStoreAny);
        EffectStep = 1;  // the interrupted effect starts over
    }
    if (applyLayout && Settings.ClipPath != old.ClipPath) {
        LoadClip();
        FullRepaint = true;
    }
    if (Settings.WannaRepeatSound != old.WannaRepeatSound) {
        StopSounds(true, false);
        SoundPending = true;
    }
    if (Settings.SoundPath != old.SoundPath) {
        StopSounds(true, true);
        SoundPending = true;
    }
    ShowTimings timings{Interval, AutoAdvance, InSteps, OutSteps};
    DeriveTimings(Settings, timings, Paused);
    Interval = timings.Interval, AutoAdvance = timings.AutoAdvance, InSteps = timings.InSteps, OutSteps = timings.OutSteps;
}

void ShowCore::Hide() {
    StopTimer();
    StopSounds(true, true);
    if (Settings.WannaRepeatSound) SoundPending = true;
    Platform.Minimise();
    Platform.SetFocus();
}

void ShowCore::Quit() {
    StopTimer();
    StopSounds(true, true);
    WriteShowControlBar(Settings.ShowControlBar, SettingsPath);
    Closed = true;
    Platform.Close();
}

// ---- Painting ------------------------------------------------------------------------------

void ShowCore::Repaint(bool full) {
    const bool wasDirty = AreaDirty;
    ZRect rect;
    if (full) {
        FullRepaint = true;
        rect = ClientRect;
    } else {
        rect = AreaDirty ? PictureArea : PictureRect;
    }
    Platform.Invalidate(rect);
    if (!full) ValidateBar();
    Platform.UpdateWindow();
    if (wasDirty) {
        Platform.Invalidate(PageEditRect);
        Platform.Invalidate(CountEditRect);
        Platform.UpdateWindow();
    }
}

void ShowCore::ValidateBar() {
    if (Started) Platform.Validate(Settings.ShowControlBar ? BarRect : ShowBarButtonRect);
}

void ShowCore::ClearMargins() {
    Platform.Invalidate(LeftStrip);
    Platform.Invalidate(RightStrip);
    if (!TitleOverflow && !MemoOverflow) return;
    FullRepaint = true;
    ValidateBar();
    Platform.UpdateWindow();
    AreaDirty = true;
    if (TitleOverflow) Platform.Invalidate(TitleLineRect);
    if (MemoOverflow) Platform.Invalidate(MemoLineRect);
    ValidateBar();
    Platform.UpdateWindow();
    AreaDirty = true;
}

PaintPlan ShowCore::Paint(const ZRect& update) {
    PaintPlan plan;
    if (Intersect(update, ClientRect) == ClientRect && Settings.ViewSize != kViewOwnSize) FullRepaint = true;
    if (AreaDirty || SuspendPaint || FullRepaint) {
        const uint32_t colour = Settings.BGColor;
        bool background = true;
        if (!(SuspendPaint || FullRepaint || !Started))
            background = Settings.OutEffect == EffectMove ? false : !Inside(PrevPictureRect, PictureRect);
        const ZRect& a = PictureArea;
        if (background) {
            if (SuspendPaint || FullRepaint) {
                if (!Settings.ClipPath.empty() && Settings.ViewSize != kViewOwnSize) plan.DrawClip = true;
                else plan.Fills.push_back({ClientRect, colour});
            }
            plan.Fills.push_back({a, colour});
        } else {
            const ZRect& c = CentredRect;
            plan.Fills.push_back({{a.left, a.top, a.right, c.top + 1}, colour});
            plan.Fills.push_back({{a.left, c.bottom, a.right, a.bottom}, colour});
            plan.Fills.push_back({{a.left, a.top, c.left + 1, a.bottom}, colour});
            plan.Fills.push_back({{c.right, a.top, a.right, a.bottom}, colour});
        }
        plan.Captions = DrawCaptions();
        plan.DrawCaptions = plan.Captions.Any;
        AreaDirty = FullRepaint = false;
    }
    plan.CompositionAt = PictureRect;
    return plan;
}

CaptionLayout ShowCore::DrawCaptions() {
    CaptionLayout layout;
    if (!CurrentSlide) return layout;
    const SlideItem& slide = *CurrentSlide;
    const bool title = Settings.WannaShowTitle && !slide.Title.empty();
    const bool date = Settings.WannaShowDate && !slide.Date.empty();
    const bool memo = Settings.WannaShowMemo && !slide.Memo.empty();
    if (!title && !date && !memo) return layout;  // the overflow flags keep their values
    layout.Any = true;
    layout.BackColour = Settings.BGColor;
    const int L = Platform.LineHeight();
    const int W = ClientRect.Width(), A = PictureArea.Width();
    TitleOverflow = MemoOverflow = false;
    auto place = [&](CaptionLine& line, int top, int bottom, bool& overflow, ZRect& lineRect) {
        const int w = Platform.TextWidth(line.Text);
        if (w < W) line.Rect = {(W - w) / 2, top, (W - w) / 2 + w, bottom};
        else line.Rect = {ClientRect.left, top, ClientRect.right, bottom};
        if (w > A) {
            lineRect = line.Rect;
            overflow = true;
        }
    };
    if (title || date) {
        layout.Title.Shown = true;
        std::string text = title ? slide.Title : "";
        if (date) text += (text.empty() ? "" : "  -  ") + slide.Date;
        layout.Title.Text = text;
        place(layout.Title, PictureArea.top, PictureArea.top + L, TitleOverflow, TitleLineRect);
    }
    if (memo) {
        layout.Memo.Shown = true;
        layout.Memo.Text = slide.Memo;
        place(layout.Memo, PictureArea.bottom - 1 - L, PictureArea.bottom - 1, MemoOverflow, MemoLineRect);
    }
    return layout;
}

// ---- Sound ---------------------------------------------------------------------------------

void ShowCore::PlaySoundFile(const std::string& path, bool start, bool repeat) {
    if (path.size() < 3) return;
    std::string kind = path.substr(path.size() - 3);
    for (char& c : kind) c = char(std::toupper(static_cast<unsigned char>(c)));
    SoundPlayer& sound = Platform.Sound();
    if (kind == "WAV") {
        if (start) sound.PlayWav(path, repeat);
        else sound.StopWav();
    } else if (kind == "MID") {
        if (start) sound.PlayMidi(path);
        else sound.StopMidi();
    }
}

void ShowCore::StopSounds(bool wav, bool midi) {
    if (wav) PlaySoundFile("wav", false, false);
    if (midi) PlaySoundFile("mid", false, false);
}
