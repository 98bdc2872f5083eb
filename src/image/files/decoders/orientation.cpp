// EXIF orientation: read from the TIFF structure of an EXIF block, and applied while the
// decoded rows are written into the picture.
#include <cstring>

#include "decode.h"

namespace decoders {

int OrientationFromTiff(const uint8_t* d, size_t n) {
    if (n < 8) return 1;
    const bool little = d[0] == 'I' && d[1] == 'I';
    if (!little && !(d[0] == 'M' && d[1] == 'M')) return 1;
    auto u16 = [&](size_t at) -> unsigned { return little ? d[at] | d[at + 1] << 8 : d[at] << 8 | d[at + 1]; };
    auto u32 = [&](size_t at) -> uint32_t {
        return little ? uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24
                      : uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | uint32_t(d[at + 3]);
    };
    const uint32_t ifd = u32(4);
    if (ifd > n - 2) return 1;
    const unsigned entries = u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = size_t(ifd) + 2 + 12 * size_t(i);
        if (at + 12 > n) break;
        if (u16(at) == 0x0112) {  // Orientation, a SHORT
            const unsigned value = u16(at + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

void WriteOriented(const uint8_t* pixels, int width, int height, int64_t stride, int orientation,
                   const Target& target) {
    // Target pixel (x, y) comes from source pixel (sx, sy).
    for (int y = 0; y < target.Height; ++y) {
        uint8_t* row = target.Row(y);
        for (int x = 0; x < target.Width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = width - 1 - x; break;
                case 3: sx = width - 1 - x, sy = height - 1 - y; break;
                case 4: sy = height - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = height - 1 - x; break;
                case 7: sx = width - 1 - y, sy = height - 1 - x; break;
                case 8: sx = width - 1 - y, sy = x; break;
                default: break;
            }
            std::memcpy(row + int64_t(x) * 3, pixels + int64_t(sy) * stride + int64_t(sx) * 3, 3);
        }
    }
}

}  // namespace decoders
