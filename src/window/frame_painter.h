// Draws the show's paint plans into the window's frame: a persistent picture of the whole
// window in device pixels, in the order the plan gives (the tiled background picture, the
// fills, the captions, then the composition one to one), clipped to the region that was
// invalidated. The window's paint event only copies from the frame. The passes over the
// pixels run in bands of rows across the cores and are done when a call returns.
#pragma once

#include <QImage>
#include <QRegion>

#include "show_core.h"

class QFont;

// A colour reference 0x00BBGGRR as a frame pixel.
inline QRgb FramePixel(uint32_t colourRef) {
    return qRgb(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF));
}

// A frame for a window of `width` x `height` device pixels.
QImage MakeFrame(int width, int height);

// The part (0, 0, width, height) of `picture` at `at`, one to one, within `clip`.
void DrawPictureInto(QImage& frame, const QRegion& clip, const ZIsm& picture, const ZRect& at);
// `picture` (wrapped) repeated over `rect` from its top-left corner, within `clip`.
void TilePictureInto(QImage& frame, const QRegion& clip, const ZIsm& picture, const ZRect& rect);
// The rectangle less its last column and row, as the platform's rectangle fill covers.
void FillInto(QImage& frame, const QRegion& clip, const ZRect& rect, uint32_t colourRef);
// Opaque caption lines: the background behind the text, the text centred in its line.
void DrawCaptionsInto(QImage& frame, const QRegion& clip, const CaptionLayout& captions, const QFont& font);

// The part `region` of the frame copied one to one into `target` (an image of the same
// device pixels, such as the window's backing store), as a painter would copy it, in
// bands across the cores. False, with nothing copied, when the target does not hold the
// frame's 32-bit pixels as they are, or shares them with another image.
bool CopyFrameInto(QImage& target, const QImage& frame, const QRegion& region);

struct PaintSources {
    const ZIsm* Composition = nullptr;
    const ZIsm* Clip = nullptr;
    ZRect ClientRect;
    const QFont* CaptionFont = nullptr;
};
// A plan with a motion frame has it resampled straight into the frame where the
// composition would go (the composition, the picture's size, drawn where the frame's
// Visible leaves it out). False when that motion frame could not be drawn: the rest of
// the plan is drawn, the composition's place is left as it was.
bool DrawPlanInto(QImage& frame, const QRegion& clip, const PaintPlan& plan, const PaintSources& sources);

// The motion frame of `motion` from `source` for a picture of `width` x `height` at `at`,
// within `clip`, in bands across the cores; the part outside the frame's Visible from
// `composition` (at the picture's size) as DrawPictureInto draws it.
bool DrawMotionInto(QImage& frame, const QRegion& clip, const ZIsm& source, const MotionFrame& motion,
                    const ZIsm& composition, const ZRect& at);
