// Bounds on the work a codec library is given for one file. Some formats describe a huge
// picture in a few bytes (a HEIF grid of one repeated tile, a JPEG XL patch picture, a RAW
// header that names a sensor the data does not fill); a hostile file of that kind would
// hold the show for seconds and take gigabytes. A picture may therefore have at most
// `pixelsPerByte` pixels per byte of its file, beyond a floor that any file may reach
// (16 megapixels: decoded in a fraction of a second), and never more than SaneSize allows.
#pragma once

#include <cstdint>

#include "decode.h"

namespace decoders {

constexpr int64_t kFloorPixels = int64_t(1) << 24;

inline bool WithinWork(int64_t width, int64_t height, int64_t fileBytes, int64_t pixelsPerByte) {
    if (!SaneSize(width, height)) return false;
    const int64_t pixels = width * height;
    return pixels <= kFloorPixels || pixels / pixelsPerByte <= fileBytes;
}

// Straight alpha composed over black, rounded.
inline uint8_t OverBlack(unsigned colour, unsigned alpha) { return uint8_t((colour * alpha + 127) / 255); }

}  // namespace decoders
