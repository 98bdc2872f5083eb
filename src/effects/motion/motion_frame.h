// A frame of a photo's motion as the show and the preview put it on the screen: the view
// of the photo at that moment over the whole fitted picture, with the still white frame
// just inside its edges.
#pragma once

#include "motion_path.h"
#include "motion_resample.h"
#include "zism.h"

struct MotionFrame {
    MotionPlan Plan;
    double Zoom = 0;        // from MotionZoom
    double Progress = 0;    // share of the motion's time, 0 to 1
    int FrameWidth = 2;     // the white frame's width in pixels (0: none)
    // The part of the picture the screen shows (empty: all of it); the rest is left as it
    // is. A picture at its own size may be far larger than the screen.
    ZRect Visible;
};

// Draws the frame into `destination` (the fitted picture's size, 24-bit) from `source`
// (the photo read for the closest view, 24-bit, without a frame).
bool DrawMotionFrame(const ZIsm& source, const MotionFrame& frame, ZIsm& destination);

// The same frame straight into a frame of 32-bit pixels (see Frame32: `target` gives the
// picture's size and place), only within `part` of the picture and, when the frame's
// Visible is set, within that: the pixels DrawMotionFrame gives there, with a fourth byte
// 0xFF. False, with nothing drawn, where ResampleWindowInto32 refuses.
bool DrawMotionFrameInto(const ZIsm& source, const MotionFrame& frame, const Frame32& target, const ZRect& part);

// The white frame `width` pixels wide just inside the picture's edges.
void DrawWhiteFrame(ZIsm& picture, int width);
