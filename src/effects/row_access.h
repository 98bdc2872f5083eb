// Direct row access for the one-pass drawing paths: unwrapped 24-bit pictures, whose
// rows can be filled and copied where they lie.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "zism.h"

inline bool PlainTrueColour(const ZIsm* picture) {
    return picture && picture->HasPicture() && picture->ImageType == ZISM_24BIT && !picture->WrapOn;
}

inline uint8_t* RowAt(ZIsm& picture, int y) {
    return picture.DataBlock->GetPointer(picture.PixelOffset(0, y), picture.RowBytes);
}
inline const uint8_t* RowAt(const ZIsm& picture, int y) {
    return picture.DataBlock->GetPointer(picture.PixelOffset(0, y), picture.RowBytes);
}

// A whole row of the background colour (0x00BBGGRR) as blue, green, red bytes, with the
// padding bytes zero, as the fill lays rows out.
inline std::vector<uint8_t> BackgroundRow(const ZIsm& picture, uint32_t background) {
    std::vector<uint8_t> row(size_t(picture.RowBytes), 0);
    const uint8_t pixel[3] = {uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background)};
    for (size_t i = 0; i < size_t(picture.Width()) * 3; ++i) row[i] = pixel[i % 3];
    return row;
}

// Rows in the order they are stored, so that memory is walked forwards.
template <typename F>
void ForEachStoredRow(const ZIsm& picture, F&& f) {
    const bool bottomUp = picture.Header->biHeight > 0;
    for (int i = 0; i < picture.Height; ++i) f(bottomUp ? picture.Height - 1 - i : i);
}

// Copies pixels [x0, x1) of a source row to the same columns of a destination row.
inline void CopyPixelsOfRow(uint8_t* to, const uint8_t* from, int x0, int x1) {
    if (x1 > x0) std::memcpy(to + int64_t(x0) * 3, from + int64_t(x0) * 3, size_t(x1 - x0) * 3);
}
