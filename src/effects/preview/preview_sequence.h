// The preview's refreshes as an animation on a clock: each effect lasts about a second
// (250 steps of 4 ms), and at each display frame the step that is due is drawn, so the
// window that shows the preview keeps answering input. The steps that are drawn are the
// same frames as in EffectPreview::RunCycle.
#pragma once

#include <vector>

#include "effect_preview.h"

class PreviewSequence {
public:
    enum Kind {
        Opening,      // one cycle: the enter effect alone, as when the sheet opens
        WithEffects,  // a cycle, half a second's pause, a cycle
        Still,        // the still test picture redrawn with the new settings
    };
    static constexpr double kStepMs = 1000.0 / kPreviewSteps;
    static constexpr double kPauseMs = 500;
    // With Motion on, the picture on show pans and zooms this long after each enter (in
    // place of the pause between the cycles).
    static constexpr double kMotionMs = 2000;

    explicit PreviewSequence(EffectPreview& preview) : Preview(preview) {}

    // Stops a running sequence (its phase ends as a whole phase would; an enter that has
    // begun counts as a cycle shown) and starts one.
    void Start(Kind kind, double nowMs);
    void Stop();
    // Draws what is due at `nowMs`: the last step of every phase that has ended since
    // the previous call, and the due step of the phase that runs now. True when the
    // client area was painted.
    bool Advance(double nowMs);
    bool Running() const { return Next < Segments.size(); }
    // ShowSteps made so far by this sequence, and the number of the last one drawn
    // within its phase (0 before the first).
    int StepsShown() const { return Shown; }

private:
    enum Segment { CycleLeave, CycleEnter, Pause, StillEnter, Motion };
    bool BeginSegment();
    void EndSegment();
    void DrawDue(int k);

    EffectPreview& Preview;
    std::vector<Segment> Segments;
    size_t Next = 0;
    bool Begun = false;
    int PhaseSteps = 0, LastDrawn = 0, Shown = 0;
    double SegmentStartMs = 0;
};
