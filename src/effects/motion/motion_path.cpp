#include "motion_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double MotionZoom(int motion) {
    switch (motion) {
        case kMotionGentle: return 0.10;
        case kMotionStrong: return 0.25;
        default: return 0;
    }
}

uint64_t MixMotionSeed(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

MotionPlan PickMotionPlan(uint64_t seed, bool zoomIn) {
    const uint64_t a = MixMotionSeed(seed), b = MixMotionSeed(a);
    const double angle = double(a >> 11) / double(uint64_t(1) << 53) * 2 * std::numbers::pi;
    // At least 60 % of the way to the edge, so that every photo visibly moves.
    const double reach = 0.6 + 0.4 * (double(b >> 11) / double(uint64_t(1) << 53));
    MotionPlan plan;
    plan.ZoomIn = zoomIn;
    plan.TargetX = std::clamp(0.5 + 0.5 * reach * std::cos(angle), 0.0, 1.0);
    plan.TargetY = std::clamp(0.5 + 0.5 * reach * std::sin(angle), 0.0, 1.0);
    return plan;
}

double MotionEase(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double MotionProgress(double elapsedMs, double durationMs) {
    if (!(durationMs > 0)) return 1;
    return std::clamp(elapsedMs / durationMs, 0.0, 1.0);
}

double ScaleAt(const MotionPlan& plan, double zoom, double progress) {
    const double e = MotionEase(progress);
    return 1 + std::max(zoom, 0.0) * (plan.ZoomIn ? e : 1 - e);
}

MotionWindow WindowAt(const MotionPlan& plan, double zoom, double progress) {
    const double e = MotionEase(progress);
    const double size = 1 / ScaleAt(plan, zoom, progress);
    // The view slides across the room it has, from the side opposite the target toward
    // the target; while zooming in that room opens from nothing, so the view leaves the
    // centre for the target, and while zooming out it closes to nothing at the whole photo.
    const double x = (1 - plan.TargetX) + (2 * plan.TargetX - 1) * e;
    const double y = (1 - plan.TargetY) + (2 * plan.TargetY - 1) * e;
    MotionWindow w;
    w.Width = w.Height = size;
    w.Left = (1 - size) * x;
    w.Top = (1 - size) * y;
    return w;
}

MotionSize GrownSize(int width, int height, double zoom) {
    const double k = 1 + std::max(zoom, 0.0);
    // A thousandth of a pixel absorbs the rounding of k (1.1 is not exact in binary).
    return {int(std::ceil(width * k - 1e-3)), int(std::ceil(height * k - 1e-3))};
}
