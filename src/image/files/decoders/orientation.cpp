// EXIF orientation: read from the TIFF structure of an EXIF block, and applied while the
// decoded rows are written into the picture.
#include <cstring>

#include "decode.h"

namespace decoders {

// Gives 1, which leaves the picture as stored, for anything it cannot read, so the result is
// always 1 to 8. Offsets count from the byte-order mark, so d must point at that mark and not at a
// prefix before it.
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
    // The offset comes from the file. With n at least 8, n - 2 cannot wrap, and passing this test
    // keeps the two-byte entry count inside the data.
    if (ifd > n - 2) return 1;
    const unsigned entries = u16(ifd);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = size_t(ifd) + 2 + 12 * size_t(i);
        // The entry count may promise more than the data holds; the search then ends at the last
        // whole 12-byte entry.
        if (at + 12 > n) break;
        if (u16(at) == 0x0112) {  // Orientation, a SHORT
            const unsigned value = u16(at + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

// Width and height are the source's; for orientations 5 to 8 the target is height wide and width
// high. Rows points at source row `first`, not at row 0, so a picture can be delivered in bands.
void WriteOrientedRows(const uint8_t* rows, int first, int count, int64_t stride, int width, int height,
                       int orientation, const Target& target) {
    for (int r = 0; r < count; ++r) {
        const int sy = first + r;  // source pixel (sx, sy) goes to target pixel (x, y)
        const uint8_t* from = rows + int64_t(r) * stride;
        if (!SwapsSides(orientation)) {
            const bool mirror = orientation == 2 || orientation == 3;
            const int y = orientation == 3 || orientation == 4 ? height - 1 - sy : sy;
            uint8_t* to = target.Row(y);
            if (!mirror) {
                std::memcpy(to, from, size_t(width) * 3);
                continue;
            }
            for (int sx = 0; sx < width; ++sx) std::memcpy(to + int64_t(width - 1 - sx) * 3, from + int64_t(sx) * 3, 3);
            continue;
        }
        // A source row becomes a target column. With orientation 6 and height 4, row 0 fills
        // column 3 from the top down, a clockwise quarter turn.
        const int x = orientation == 5 || orientation == 8 ? sy : height - 1 - sy;
        const bool reversed = orientation == 7 || orientation == 8;
        for (int sx = 0; sx < width; ++sx)
            std::memcpy(target.Row(reversed ? width - 1 - sx : sx) + int64_t(x) * 3, from + int64_t(sx) * 3, 3);
    }
}

void WriteOriented(const uint8_t* pixels, int width, int height, int64_t stride, int orientation,
                   const Target& target) {
    WriteOrientedRows(pixels, 0, height, stride, width, height, orientation, target);
}

}  // namespace decoders
