// What the show does to every picture before showing it: true colour, the view size,
// and a white frame two pixels wide.
#pragma once

#include <memory>

#include "picture_files.h"
#include "zism.h"

struct ZSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const ZSize&) const = default;
};

// View sizes: 0 small, 1 medium, 2 large, 3 the picture's own size.
constexpr int kViewOwnSize = 3;

// The size a picture of `picture` pixels is scaled to for view sizes 0-2 on a screen
// `screenHeight` pixels high: the longer side a fixed share of the screen (4/5 of it for
// nearly square pictures), the other in proportion, both made even. View size 3 gives
// `ownSize`, made even likewise.
ZSize ScaleTarget(int viewSize, int screenHeight, ZSize picture, ZSize ownSize);

// Replaces the picture by a copy of its own type scaled to the target size. `size` is the
// picture's own size in its file: the target is computed from it (from the present size
// when it is empty), so that a picture read at a reduced size gets the same target as one
// read whole.
bool ScalePicture(ZIsm& picture, int viewSize, int screenHeight, ZSize size);

// The white frame, drawn just inside the picture's edges.
void DrawFrame(ZIsm& picture);

// True colour, the view size (unless 3), then the frame. `fileSize` as for ScalePicture.
// `pendingColour`, when given, is the colour description of rows not yet brought to
// sRGB (a read with ColourLater): they are converted on whichever of the picture as read
// and as scaled has fewer pixels, the transform costing the same for every pixel.
bool PreparePicture(ZIsm& picture, int viewSize, int screenHeight, ZSize fileSize = {},
                    const ColourDescription* pendingColour = nullptr);

// The colour description PreparePicture is to apply after a read: the read's when its
// rows were left for the caller, none otherwise.
inline const ColourDescription* PendingColour(const ReducedRead& read) {
    return read.ColourPending ? &read.Colour : nullptr;
}

// The read of a picture for a view size: at the smallest reduced size that still holds
// the view size's target in both directions, so that the scaler does the last shrink from
// at least the target's pixels; at full size for view size 3, or when `fullDecode`. With
// a motion `zoom` (pan and zoom) the target grows by it: the closest view of the photo
// needs that many more pixels.
ReducedRead ReadForView(int viewSize, int screenHeight, bool fullDecode = false, double zoom = 0);

// The photo as its motion draws from: a true-colour copy of `picture` (as read, before
// PreparePicture) at the view size's target grown by `zoom`, or at the pixels read when
// they are fewer; no frame. None when it cannot be made.
std::unique_ptr<ZIsm> MakeMotionSource(const ZIsm& picture, int viewSize, int screenHeight, ZSize fileSize, double zoom);
