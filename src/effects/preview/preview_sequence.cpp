#include "preview_sequence.h"

#include <algorithm>
#include <cmath>

void PreviewSequence::Start(Kind kind, double nowMs) {
    Stop();
    const bool motion = Preview.MotionDue();
    switch (kind) {
        case Opening: Segments = {CycleLeave, CycleEnter}; break;
        case WithEffects:
            Segments = {CycleLeave, CycleEnter, motion ? Motion : Pause, CycleLeave, CycleEnter};
            break;
        case Still: Segments = {StillEnter}; break;
    }
    if (motion) Segments.push_back(Motion);
    Next = 0;
    Begun = false;
    Shown = 0;
    SegmentStartMs = nowMs;
}

void PreviewSequence::Stop() {
    if (Running() && Begun) {
        if (Segments[Next] == Motion) Preview.EndMotion();
        Preview.EndPhase();
        // A picture that has begun to enter is the one on show: the next cycle starts by
        // letting it leave.
        if (Segments[Next] == CycleEnter) Preview.FinishCycle();
    }
    Segments.clear();
    Next = 0;
    Begun = false;
}

bool PreviewSequence::BeginSegment() {
    LastDrawn = 0;
    switch (Segments[Next]) {
        case CycleLeave: PhaseSteps = Preview.LeaveDue() ? Preview.BeginLeave() : 0; break;
        case CycleEnter:
            Preview.ExchangePictures();
            PhaseSteps = Preview.BeginEnter(true);
            break;
        case StillEnter: PhaseSteps = Preview.BeginEnter(false); break;
        case Pause: PhaseSteps = 0; break;
        case Motion: PhaseSteps = 0; break;
    }
    Begun = true;
    if (Segments[Next] == Motion) return Preview.BeginMotion();
    return PhaseSteps > 0 || Segments[Next] == Pause;
}

void PreviewSequence::EndSegment() {
    if (Segments[Next] == Motion) Preview.EndMotion();
    else if (Segments[Next] != Pause) Preview.EndPhase();
    if (Segments[Next] == CycleEnter) Preview.FinishCycle();
    Begun = false;
    ++Next;
}

void PreviewSequence::DrawDue(int k) {
    // The first step of a phase paints the preview area (the picture rectangle may
    // reach beyond it); later steps paint the picture rectangle. Drawing step 1 first
    // keeps the client area exactly as after every step up to k.
    if (LastDrawn == 0 && k > 1) {
        Preview.DrawStep(1);
        ++Shown;
    }
    Preview.DrawStep(k);
    LastDrawn = k;
    ++Shown;
}

bool PreviewSequence::Advance(double nowMs) {
    bool painted = false;
    while (Running()) {
        if (!Begun && !BeginSegment()) {
            EndSegment();  // a leave that is not due takes no time
            continue;
        }
        if (Segments[Next] == Motion) {
            // Drawn from the clock at every display frame, as the show draws it.
            const double progress = std::min(1.0, (nowMs - SegmentStartMs) / kMotionMs);
            Preview.DrawMotion(progress);
            ++Shown;
            painted = true;
            if (progress < 1) break;
            EndSegment();
            SegmentStartMs += kMotionMs;
            continue;
        }
        const bool pause = Segments[Next] == Pause;
        const double duration = pause ? kPauseMs : PhaseSteps * kStepMs;
        if (nowMs >= SegmentStartMs + duration) {
            if (!pause && LastDrawn < PhaseSteps) {
                DrawDue(PhaseSteps);
                painted = true;
            }
            EndSegment();
            SegmentStartMs += duration;
            continue;
        }
        if (!pause) {
            const int due = std::min(PhaseSteps, int(std::floor((nowMs - SegmentStartMs) / kStepMs)) + 1);
            if (due > LastDrawn) {
                DrawDue(due);
                painted = true;
            }
        }
        break;
    }
    return painted;
}
