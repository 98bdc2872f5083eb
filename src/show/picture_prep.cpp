/*
 * Brings a picture as read to the form the show displays, and makes the larger copy that pan and
 * zoom draw from. ReadForView tells the reader how few pixels will do, then PreparePicture
 * converts, scales and frames the result in place. MakeMotionSource must run before
 * PreparePicture, which replaces those pixels and draws over the edges. ScaleTarget is the common
 * rule for the sizes, so that the steps agree.
 */
#include "picture_prep.h"

#include <algorithm>

#include "motion_path.h"
#include "picture_colour.h"

// On a screen 1080 high, view size 1 gives a longer side of 720, so 3000 x 2000 becomes 720 x 480.
// A picture with an empty side gets `ownSize`, as view size 3 does.
ZSize ScaleTarget(int viewSize, int screenHeight, ZSize picture, ZSize ownSize) {
    ZSize target = ownSize;
    if (viewSize != kViewOwnSize && picture.Width > 0 && picture.Height > 0) {
        int64_t s = viewSize == 0 ? screenHeight / 3 : viewSize == 1 ? int64_t(screenHeight) * 2 / 3
                                                                     : int64_t(screenHeight) * 9 / 10;
        const double ratio = double(picture.Width) / double(picture.Height);
        // At the same longer side a nearly square picture covers the most area, hence the cut: 720
        // becomes 576. The limits themselves are outside: 1250 x 1000 is not reduced.
        if (ratio > 0.8 && ratio < 1.25) s = s * 4 / 5;
        if (picture.Width > picture.Height) target = {int(s), int(s * picture.Height / picture.Width)};
        else target = {int(s * picture.Width / picture.Height), int(s)};
        // A very long picture keeps at least one pixel across.
        target.Width = std::max(target.Width, 1);
        // With a longer side of 720, 20000 x 10 gives a height of 0 by integer division; it
        // becomes 1 here and 2 below.
        target.Height = std::max(target.Height, 1);
    }
    if (target.Width % 2) ++target.Width;
    if (target.Height % 2) ++target.Height;
    return target;
}

bool ScalePicture(ZIsm& picture, int viewSize, int screenHeight, ZSize size) {
    if (!picture.HasPicture()) return false;
    const ZSize present{picture.Width(), picture.Height};
    // For view size 3 the target is `size` itself, with no fallback to the present size;
    // PreparePicture does not call this for that view.
    const ZSize target = ScaleTarget(viewSize, screenHeight, size.Width > 0 && size.Height > 0 ? size : present, size);
    ZIsm scaled;
    if (!scaled.Create(picture.ImageType, target.Width, target.Height, 0, nullptr, 0, 0, kStoreAny)) return false;
    if (!scaled.Scale(&picture)) return false;
    ZHGLOBAL handle = scaled.DetachDibHandle();
    if (!handle) return false;
    // The scaled pixels are complete before the old ones go, so a failure up to here leaves the
    // picture as it was.
    picture.Clear();
    return picture.AttachDibHandle(handle);
}

void DrawFrame(ZIsm& picture) {
    const int w = picture.Width(), h = picture.Height;
    // The second pass is inset by one pixel: on a picture 10 wide the rows run from 0 to 9, then
    // from 1 to 8. Both ends are drawn.
    for (int i = 0; i < 2; ++i) {
        picture.HLine(i, w - 1 - i, i, 0xFFFFFF, 0);
        picture.HLine(i, w - 1 - i, h - 1 - i, 0xFFFFFF, 0);
        // Columns are not clipped by VLine: a picture narrower than the frame skips them.
        if (i < w) picture.VLine(i, i, h - 1 - i, 0xFFFFFF, 0);
        if (w - 1 - i >= 0) picture.VLine(w - 1 - i, i, h - 1 - i, 0xFFFFFF, 0);
    }
}

bool PreparePicture(ZIsm& picture, int viewSize, int screenHeight, ZSize fileSize, const ColourDescription* pendingColour) {
    // Comes first because the scaled copy takes over the picture's type.
    if (!picture.MakeTrueColour()) return false;
    bool scaleFirst = false;
    if (pendingColour && viewSize != kViewOwnSize) {
        const ZSize present{picture.Width(), picture.Height};
        const ZSize own = fileSize.Width > 0 && fileSize.Height > 0 ? fileSize : present;
        const ZSize target = ScaleTarget(viewSize, screenHeight, own, own);
        // 3000 x 2000 going to 720 x 480 is scaled first, 345,600 pixels against 6,000,000; an
        // enlarged picture is converted first. The products are 64-bit so that large pictures do
        // not overflow.
        scaleFirst = int64_t(target.Width) * target.Height < int64_t(present.Width) * present.Height;
    }
    if (pendingColour && !scaleFirst) BringToSrgb(picture, *pendingColour);
    if (viewSize != kViewOwnSize && !ScalePicture(picture, viewSize, screenHeight, fileSize)) return false;
    if (pendingColour && scaleFirst) BringToSrgb(picture, *pendingColour);
    // Comes last, so that neither scaling nor colour conversion alters the white lines.
    DrawFrame(picture);
    return true;
}

ReducedRead ReadForView(int viewSize, int screenHeight, bool fullDecode, double zoom) {
    ReducedRead read;
    if (viewSize == kViewOwnSize || fullDecode) return read;
    // Captures by value, since the function is called after ReadForView has returned.
    read.AtLeast = [viewSize, screenHeight, zoom](int width, int height, int& minWidth, int& minHeight) {
        const ZSize target = ScaleTarget(viewSize, screenHeight, {width, height}, {width, height});
        const MotionSize grown = GrownSize(target.Width, target.Height, zoom);
        minWidth = grown.Width, minHeight = grown.Height;
    };
    return read;
}

std::unique_ptr<ZIsm> MakeMotionSource(const ZIsm& picture, int viewSize, int screenHeight, ZSize fileSize, double zoom) {
    // The negated test also turns away a zoom that is not a number.
    if (!picture.HasPicture() || !(zoom > 0)) return nullptr;
    auto source = std::make_unique<ZIsm>();
    if (!source->CopyImage(picture, kStoreAny) || !source->MakeTrueColour()) return nullptr;
    const ZSize present{source->Width(), source->Height};
    const ZSize own = fileSize.Width > 0 && fileSize.Height > 0 ? fileSize : present;
    const ZSize target = viewSize == kViewOwnSize ? present : ScaleTarget(viewSize, screenHeight, own, own);
    const MotionSize grown = GrownSize(target.Width, target.Height, zoom);
    // More pixels than the closest view needs are shrunk to it (area averaging), so that
    // each frame resamples at a scale close to 1, where bilinear does not shimmer.
    if (present.Width > grown.Width && present.Height > grown.Height) {
        // Both sides must exceed the grown size; otherwise the copy keeps the pixels as read.
        ZIsm scaled;
        if (!scaled.Create(source->ImageType, grown.Width, grown.Height, 0, nullptr, 0, 0, kStoreAny) ||
            !scaled.Scale(source.get()))
            return nullptr;
        ZHGLOBAL handle = scaled.DetachDibHandle();
        if (!handle) return nullptr;
        source->Clear();
        if (!source->AttachDibHandle(handle)) return nullptr;
    }
    return source;
}
