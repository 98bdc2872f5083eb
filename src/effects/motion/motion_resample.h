// One frame of a photo's motion: the part of the photo in view resampled over the whole
// of the frame, bilinear (the view is close to the photo's own scale, where bilinear
// does not shimmer; never nearest pixel). Rows in bands across the cores.
#pragma once

#include <cstddef>
#include <cstdint>

#include "motion_path.h"
#include "zism.h"

// Draws the part `window` (shares of the source's width and height) of `source` over the
// whole of `destination`. Both are unwrapped 24-bit pictures; false, with nothing drawn,
// otherwise. Sample positions are pixel centres: a window of the whole source at equal
// sizes copies it. With `part`, only the destination's pixels inside it are drawn (those
// the screen shows), each as it would be in the whole.
bool ResampleWindow(const ZIsm& source, const MotionWindow& window, ZIsm& destination, const ZRect* part = nullptr);

// A picture inside a frame of 32-bit pixels (blue, green, red, 0xFF; rows `Stride` bytes
// apart): the picture is Width x Height pixels, its top-left pixel at (Left, Top) of the
// frame.
struct Frame32 {
    uint8_t* Bits = nullptr;
    ptrdiff_t Stride = 0;
    int Left = 0, Top = 0;
    int Width = 0, Height = 0;
};

// The same resampling straight into the frame, within `part` of the picture (picture
// coordinates; the caller keeps it inside the frame), with the white frame `frameWidth`
// pixels wide just inside the picture's edges: the pixels ResampleWindow and
// DrawWhiteFrame give, each with a fourth byte 0xFF. False, with nothing drawn, when the
// source is not a plain 24-bit picture or the picture is no more than twice the white
// frame's width in either direction.
bool ResampleWindowInto32(const ZIsm& source, const MotionWindow& window, const Frame32& target, const ZRect& part,
                          int frameWidth);
