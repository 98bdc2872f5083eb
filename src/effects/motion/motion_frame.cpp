/*
 * Turns a motion's plan, zoom and progress into a window of the source and resamples it, either
 * into a 24-bit picture or straight into 32-bit pixels. The white frame is a second pass in the
 * first case and part of the resampling in the second.
 */
#include "motion_frame.h"

#include <algorithm>

#include "motion_resample.h"

void DrawWhiteFrame(ZIsm& picture, int width) {
    const int w = picture.Width(), h = picture.Height;
    for (int i = 0; i < width; ++i) {
        picture.HLine(i, w - 1 - i, i, 0xFFFFFF, 0);
        picture.HLine(i, w - 1 - i, h - 1 - i, 0xFFFFFF, 0);
        // Columns are not clipped by VLine: a picture narrower than the frame skips them.
        if (i < w) picture.VLine(i, i, h - 1 - i, 0xFFFFFF, 0);
        if (w - 1 - i >= 0) picture.VLine(w - 1 - i, i, h - 1 - i, 0xFFFFFF, 0);
    }
}

bool DrawMotionFrameInto(const ZIsm& source, const MotionFrame& frame, const Frame32& target, const ZRect& part) {
    ZRect drawn = part;
    if (!frame.Visible.IsEmpty()) {
        drawn = {std::max(part.left, frame.Visible.left), std::max(part.top, frame.Visible.top),
                 std::min(part.right, frame.Visible.right), std::min(part.bottom, frame.Visible.bottom)};
        // No overlap becomes an empty rectangle, which the resampler takes as nothing to draw
        // rather than as a failure.
        if (drawn.right <= drawn.left || drawn.bottom <= drawn.top) drawn = {0, 0, 0, 0};
    }
    return ResampleWindowInto32(source, WindowAt(frame.Plan, frame.Zoom, frame.Progress), target, drawn,
                                frame.FrameWidth);
}

bool DrawMotionFrame(const ZIsm& source, const MotionFrame& frame, ZIsm& destination) {
    const ZRect* part = frame.Visible.IsEmpty() ? nullptr : &frame.Visible;
    if (!ResampleWindow(source, WindowAt(frame.Plan, frame.Zoom, frame.Progress), destination, part)) return false;
    // Comes after the resampling, which would otherwise paint over the frame.
    DrawWhiteFrame(destination, frame.FrameWidth);
    return true;
}
