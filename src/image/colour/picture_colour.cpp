/*
 * Converts a picture to sRGB in place, choosing by its storage: palette pictures have only their
 * colour table changed, 24-bit pictures have their rows changed. Both paths ask TransformToSrgb
 * for a transform and return false, with the picture untouched, when it gives none.
 */
#include "picture_colour.h"

#include <algorithm>
#include <vector>

#include "colour_transform.h"
#include "parallel_rows.h"

namespace {

bool ConvertPalette(ZIsm& picture, const ColourDescription& colour) {
    const int bits = picture.BitCount();
    const uint32_t used = picture.Header->biClrUsed;
    // A biClrUsed of 0 means a full table, and larger values are cut to what the depth can index:
    // 4 bits with 0 gives 16 entries, 8 bits with 300 gives 256.
    const int count = int(std::min<uint32_t>(used ? used : 1u << bits, 1u << bits));
    bool grey = true;
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& e = picture.Palette[i];
        grey = grey && e.rgbRed == e.rgbGreen && e.rgbGreen == e.rgbBlue;
    }
    std::shared_ptr<const ColourTransform> t;
    // Grey is tried first because a grey profile does not fit colour pixels; an RGB description
    // falls through to Bgr.
    if (grey) t = TransformToSrgb(colour, ColourInput::Grey);
    if (!t) t = TransformToSrgb(colour, ColourInput::Bgr);
    if (!t) return false;
    if (t->Input() == ColourInput::Grey) {
        for (int i = 0; i < count; ++i) {
            RGBQUAD& e = picture.Palette[i];
            e.rgbRed = e.rgbGreen = e.rgbBlue = t->GreyLevels()[e.rgbGreen];
        }
    } else {
        std::vector<uint8_t> entries(size_t(count) * 3);
        for (int i = 0; i < count; ++i) {
            const RGBQUAD& e = picture.Palette[i];
            entries[3 * i] = e.rgbBlue, entries[3 * i + 1] = e.rgbGreen, entries[3 * i + 2] = e.rgbRed;
        }
        t->Apply(entries.data(), entries.data(), size_t(count));
        for (int i = 0; i < count; ++i) {
            RGBQUAD& e = picture.Palette[i];
            e.rgbBlue = entries[3 * i], e.rgbGreen = entries[3 * i + 1], e.rgbRed = entries[3 * i + 2];
        }
    }
    picture.WriteHeader();
    picture.ClassifyPalette();
    return true;
}

bool ConvertRows(ZIsm& picture, const ColourDescription& colour) {
    std::shared_ptr<const ColourTransform> t = TransformToSrgb(colour, ColourInput::Bgr);
    // A grey profile on a picture delivered in colour (a grey JPEG that was turned): the
    // same levels on every channel.
    if (!t) t = TransformToSrgb(colour, ColourInput::Grey);
    if (!t) return false;
    const int width = picture.Width(), height = picture.Height;
    const int64_t rowBytes = picture.RowBytes;
    // Row pointers are collected before any pixel changes, so a failed lookup leaves the picture
    // whole and the bands need no error path.
    std::vector<uint8_t*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        if (!(rows[size_t(y)] = picture.DataBlock->GetPointer(picture.PixelOffset(0, y), rowBytes))) return false;
    // Bands of at least 16 rows: the transform costs about 10 ns a pixel.
    ParallelRows(height, 16, [&](int first, int end) {
        // A grey transform reads one byte per pixel, so each channel byte counts as a pixel: a row
        // 100 wide is passed as 300 levels.
        for (int y = first; y < end; ++y) t->Apply(rows[size_t(y)], rows[size_t(y)], size_t(width) * (t->Input() == ColourInput::Grey ? 3 : 1));
    });
    return true;
}

}  // namespace

bool BringToSrgb(ZIsm& picture, const ColourDescription& colour) {
    if (colour.Kind == ColourKind::None || !picture.HasPicture() || !picture.DataBlock) return false;
    if (picture.BitCount() <= 8 && picture.Palette) return ConvertPalette(picture, colour);
    if (picture.ImageType == ZISM_24BIT) return ConvertRows(picture, colour);
    return false;
}
