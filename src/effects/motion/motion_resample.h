// One frame of a photo's motion: the part of the photo in view resampled over the whole
// of the frame, bilinear (the view is close to the photo's own scale, where bilinear
// does not shimmer; never nearest pixel). Rows in bands across the cores.
#pragma once

#include "motion_path.h"
#include "zism.h"

// Draws the part `window` (shares of the source's width and height) of `source` over the
// whole of `destination`. Both are unwrapped 24-bit pictures; false, with nothing drawn,
// otherwise. Sample positions are pixel centres: a window of the whole source at equal
// sizes copies it. With `part`, only the destination's pixels inside it are drawn (those
// the screen shows), each as it would be in the whole.
bool ResampleWindow(const ZIsm& source, const MotionWindow& window, ZIsm& destination, const ZRect* part = nullptr);
