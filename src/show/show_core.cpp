// The show's state, the settings it starts from and the window events it answers.
#include "show_core.h"

#include <random>

#include "profile_file.h"

ShowCore::ShowCore(SlideList& slides, ShowPlatform& platform, std::string settingsPath, const std::string& programFolder)
    : Slides(slides), Platform(platform), SettingsPath(std::move(settingsPath)) {
    RemoveUnfinishedWrite(SettingsPath);  // of a run that was killed while it wrote them
    Settings = ReadSettings(SettingsPath);
    Slides.RepeatMode = Settings.RepeatMode;
    Slides.Shuffle = Settings.Shuffle != 0;
    ShowTimings timings;
    DeriveTimings(Settings, timings, Paused);
    Interval = timings.Interval, AutoAdvance = timings.AutoAdvance, InSteps = timings.InSteps, OutSteps = timings.OutSteps;
    // Without the BMP plug-in pictures are read through the JPEG plug-in alone.
    UseJpegRoute = JpegRouteOnly(programFolder);
    Composition = std::make_unique<ZIsm>();
    CurrentPicture = std::make_unique<ZJpegIsm>(UseJpegRoute);
    NextPicture = std::make_unique<ZJpegIsm>(UseJpegRoute);
    ClipPicture = std::make_unique<ZJpegIsm>(false);
    LoadClip();
    // Each show draws its own pan and zoom targets; a video sets the seed for the same result.
    MotionSeed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
}

void ShowCore::MakeVisible() {
    if (Closed) return;  // ended while the first picture was read
    Visible = true;
    Platform.ShowWindow();
}

void ShowCore::OnFirstShow(const ZRect& clientRect) {
    if (Started) return;
    ClientRect = clientRect;
    ClientRect.right += 1;
    ClientRect.bottom += 1;
    BarRect = ClientRect;
    BarRect.top = ClientRect.bottom - ClientRect.top - Platform.BarHeight() - 1;
    ShowHideBar();
    ComputeArea();
    Platform.SetFocus();
}

void ShowCore::OnKeyDown(int key) {
    // Keys do not stop a transition: the input pump's interruption is undone before the
    // key acts, so that what the key starts (a slide by hand) keeps its own outcome; a
    // bar click taken while that transition runs still stops it.
    if (key != KeyEscape && key != KeyMediaStop) Interrupted = false;
    switch (key) {
        case KeyEnter: case KeySpace: case KeyPageDown:
            if (Phase == 1) OnLeftButtonDown();
            break;
        case KeyPageUp:
            if (Phase == 1) OnRightButtonDown();
            break;
        case KeyEscape: case KeyMediaStop:
            Quit();
            break;
        // In any mode, and at any phase (show_navigation.cpp).
        case KeyRight: case KeyDown: case KeyMediaNext: case KeyWheelDown:
            GoToNext();
            break;
        case KeyLeft: case KeyUp: case KeyMediaPrevious: case KeyWheelUp:
            GoToPrevious();
            break;
        case KeyHome:
            GoToFirst();
            break;
        case KeyEnd:
            GoToLast();
            break;
        case KeyP: case KeyMediaPlayPause:
            TogglePlayPause();
            break;
        case KeyPlus:
            ChangeInterval(+1);
            break;
        case KeyMinus:
            ChangeInterval(-1);
            break;
        default:
            break;
    }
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
            // Only what was running goes on: a transition that losing activation broke
            // off continues, and a timed show between slides gets its timer again. A
            // paused show (also one paused in the middle of a transition) and a show
            // played by hand between slides stay where they are.
            if (Paused) return;
            Interrupted = false;
            if (Phase > 1) Step(true);
            else StartTimer();
        }
    } else {
        if (!DialogOpen) Hide();
        AppActive = false;
        Interrupted = true;
        SuspendPaint = true;
    }
}

void ShowCore::OnMidiFinished(bool successful) {
    if (MusicOn) {
        // A track of the list ended: the next one follows at once. A report that comes
        // after another track has started already (it was on its way) is old news.
        if (successful && !Platform.Sound().MusicPlaying()) NextMusicTrack();
        return;
    }
    if (successful && Settings.WannaRepeatSound) SoundPending = true;
}
