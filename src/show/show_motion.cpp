// Pan and zoom while a photo is shown: the motion starts when the enter effect has ended,
// is drawn at each display frame from the clock, and stops where it is when the leave
// effect begins.
#include <algorithm>

#include "show_core.h"

double ShowCore::MotionDurationMs() const { return AutoAdvance ? double(Interval) : kMotionByHandMs; }

void ShowCore::StartMotion() {
    EndMotion();
    if (!CurrentMotionSource || MotionZoom(Settings.Motion) <= 0) return;
    MotionRunning = true;
    MotionElapsedMs = 0;
    MotionLastMs = Platform.NowMs();
    Platform.RunFrames(true);
}

void ShowCore::EndMotion() {
    if (!MotionRunning) return;
    MotionRunning = false;
    Platform.RunFrames(false);
    SettleMotionFrame();
    // The leave effect draws from the current picture: it becomes the frame last shown.
    if (MotionShown >= 0 && Composition && CurrentPicture && Composition->Width() == CurrentPicture->Width() &&
        Composition->Height == CurrentPicture->Height)
        CurrentPicture->CopyPixels(*Composition);
}

void ShowCore::OnFrame() {
    if (!MotionRunning || Closed) return;
    const double now = Platform.NowMs();
    // Time counts only while the photo is in view and the show plays.
    const bool holds = Paused || !AppActive || DialogOpen || SuspendPaint || Interrupted;
    if (!holds) MotionElapsedMs += now - MotionLastMs;
    MotionLastMs = now;
    if (holds || !CurrentMotionSource || !Composition) return;
    const double progress = MotionProgress(MotionElapsedMs, MotionDurationMs());
    if (progress == MotionShown) return;
    if (Composition->Width() != CurrentPicture->Width() || Composition->Height != CurrentPicture->Height) return;
    MotionFrame frame{CurrentMotion, MotionZoom(Settings.Motion), progress, 2, {}};
    // Only what PictureRect shows of the picture is drawn (its bottom may be under the
    // bar; a picture at its own size may overflow the screen).
    frame.Visible = {0, 0, std::min(PictureRect.Width(), ClientRect.Width()), std::min(PictureRect.Height(), ClientRect.Height())};
    // A platform that draws the frame itself is given it with the paint plan: the frame is
    // resampled straight into what the screen shows, not first into the composition.
    const int w = Composition->Width(), h = Composition->Height;
    if (Platform.DrawsMotionFrames() && w > 2 * frame.FrameWidth && h > 2 * frame.FrameWidth &&
        CurrentMotionSource->ImageType == ZISM_24BIT && !CurrentMotionSource->WrapOn) {
        MotionInFrame = true;
        MotionOnScreen = frame;
    } else {
        SettleMotionFrame();
        if (!DrawMotionFrame(*CurrentMotionSource, frame, *Composition)) return;
    }
    MotionShown = progress;
    Repaint(false);
    PresentedAtMs = Platform.NowMs();
    // At its end the photo holds: no more frames are needed until it leaves.
    if (progress >= 1) Platform.RunFrames(false);
}

void ShowCore::SettleMotionFrame() {
    if (!MotionInFrame) return;
    MotionInFrame = false;
    if (CurrentMotionSource && Composition) DrawMotionFrame(*CurrentMotionSource, MotionOnScreen, *Composition);
}
