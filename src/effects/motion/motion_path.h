// The slow pan and zoom of a photo while it is shown: which part of the photo is in view
// at each moment. The photo always fills its rectangle: the view is never larger than
// the photo, so no margin appears; its scale goes from 1 to 1 + zoom of the fitted
// picture (zooming in) or back (zooming out), while it moves toward a point chosen for
// the photo. Positions are a function of the time elapsed, never of a frame count.
#pragma once

#include <cstdint>

// The Motion setting: 0 off, 1 gentle (10 %), 2 strong (25 %).
constexpr int kMotionOff = 0;
constexpr int kMotionGentle = 1;
constexpr int kMotionStrong = 2;

// A motion played by hand runs over this long, then holds.
constexpr double kMotionByHandMs = 10000;

// How much larger than the fitted picture the photo is at the closest point of its
// motion: 0 (off), 0.10 or 0.25; 0 for any other setting.
double MotionZoom(int motion);

// One photo's motion.
struct MotionPlan {
    bool ZoomIn = true;
    // Where the view moves to, in shares (0 to 1) of the room it has to move in along
    // each axis: 0 the left or top edge, 1 the right or bottom edge.
    double TargetX = 0.5, TargetY = 0.5;
    bool operator==(const MotionPlan&) const = default;
};

// A plan from a seed (the same seed, the same plan): the target lies well away from the
// centre, in any direction.
MotionPlan PickMotionPlan(uint64_t seed, bool zoomIn);

// The part of the photo in view, in shares of its width and height.
struct MotionWindow {
    double Left = 0, Top = 0, Width = 1, Height = 1;
};

// The eased share of the motion done after `progress` (0 to 1) of its time: it starts
// and ends at rest and its speed changes without a step (smoothstep).
double MotionEase(double progress);

// The share of a motion's time that `elapsedMs` of `durationMs` is, within 0 to 1.
double MotionProgress(double elapsedMs, double durationMs);

// The view at `progress` (0 to 1) of the motion's time, for a zoom from MotionZoom.
MotionWindow WindowAt(const MotionPlan& plan, double zoom, double progress);

// The picture's scale at that point: 1 to 1 + zoom.
double ScaleAt(const MotionPlan& plan, double zoom, double progress);

// A fitted size grown by the zoom, rounded up: the pixels the closest view needs.
struct MotionSize {
    int Width = 0, Height = 0;
    bool operator==(const MotionSize&) const = default;
};
MotionSize GrownSize(int width, int height, double zoom);

// Mixes the bits of a seed: consecutive seeds give unrelated values.
uint64_t MixMotionSeed(uint64_t seed);
