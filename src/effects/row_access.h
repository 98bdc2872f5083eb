// Direct row access for the one-pass drawing paths: unwrapped 24-bit pictures, whose
// rows can be filled and copied where they lie.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "parallel_rows.h"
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

// True where the picture's rows fill its block: a black fill, which clears the whole
// block past the header, then writes the bytes that filling each row writes.
inline bool RowsFillBlock(const ZIsm& picture) {
    return int64_t(picture.DataBlock->Size) == picture.BitsOffset + int64_t(picture.Height) * picture.RowBytes;
}

// A whole row of the background colour (0x00BBGGRR) as blue, green, red bytes, with the
// padding bytes zero, as the fill lays rows out.
inline std::vector<uint8_t> BackgroundRow(const ZIsm& picture, uint32_t background) {
    std::vector<uint8_t> row(size_t(picture.RowBytes), 0);
    const uint8_t pixel[3] = {uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background)};
    for (size_t i = 0; i < size_t(picture.Width()) * 3; ++i) row[i] = pixel[i % 3];
    return row;
}

// The row stored i-th in memory.
inline int StoredRow(const ZIsm& picture, int i) { return picture.Header->biHeight > 0 ? picture.Height - 1 - i : i; }

// Rows in the order they are stored, so that memory is walked forwards.
template <typename F>
void ForEachStoredRow(const ZIsm& picture, F&& f) {
    for (int i = 0; i < picture.Height; ++i) f(StoredRow(picture, i));
}

// A band of rows is worth a thread of its own from about this many bytes of picture.
constexpr int64_t kBandBytes = int64_t(256) << 10;
inline int RowsPerBand(const ZIsm& picture) {
    return int(std::max<int64_t>(1, kBandBytes / std::max<int64_t>(picture.RowBytes, 1)));
}

// The stored rows split into bands run across the cores: fn(first, end) for the stored
// indices [first, end) of each band (StoredRow gives each index's row), each band walking
// its memory forwards. For passes that make each row from its own row of the sources.
template <typename F>
void ForEachStoredBand(const ZIsm& picture, const F& fn) {
    ParallelRows(picture.Height, RowsPerBand(picture), fn);
}

// Every row, as ForEachStoredRow, the rows spread over bands across the cores.
template <typename F>
void ForEachStoredRowInBands(const ZIsm& picture, const F& f) {
    ForEachStoredBand(picture, [&](int first, int end) {
        for (int i = first; i < end; ++i) f(StoredRow(picture, i));
    });
}

// Copies pixels [x0, x1) of a source row to the same columns of a destination row.
inline void CopyPixelsOfRow(uint8_t* to, const uint8_t* from, int x0, int x1) {
    if (x1 > x0) std::memcpy(to + int64_t(x0) * 3, from + int64_t(x0) * 3, size_t(x1 - x0) * 3);
}
