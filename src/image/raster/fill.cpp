// Fills every pixel of a picture with one value.
#include <cstring>

#include "zism.h"

namespace {
// Repeats the first `seed` bytes of `row` until `bytes` are filled, doubling each time.
void RepeatSeed(uint8_t* row, size_t seed, size_t bytes) {
    // The filled part is a whole number of patterns until the last step, so copying from the start
    // continues the pattern, and source and target never overlap. Seed 3 and 16 bytes grow as 3,
    // 6, 12, 16.
    while (seed < bytes) {
        const size_t more = seed < bytes - seed ? seed : bytes - seed;
        std::memcpy(row + seed, row, more);
        seed += more;
    }
}
}  // namespace

bool ZIsm::Fill(uint32_t value, uint32_t high) {
    if (!DataBlock) return false;
    // The range runs from the first row to the end of the block, so row padding is filled too.
    const int64_t bytes = int64_t(DataBlock->Size) - BitsOffset;
    uint8_t* bits = bytes > 0 ? DataBlock->GetPointer(BitsOffset, bytes) : nullptr;
    if (!bits) return false;

    switch (BitCount()) {
        case 1: std::memset(bits, value || high ? 255 : 0, size_t(bytes)); break;
        // Both halves of the byte get the same pixel: 5 becomes 0x55. The value must be 0 to 15,
        // or its upper bits mix into the left pixel.
        case 4: std::memset(bits, int(((value & 0xFF) << 4 | (value & 0xFF)) & 0xFF), size_t(bytes)); break;
        case 8: std::memset(bits, int(value & 0xFF), size_t(bytes)); break;
        case 16: {
            const uint8_t pair[2] = {uint8_t(value), uint8_t(value >> 8)};
            std::memcpy(bits, pair, 2);
            // The size is rounded down to whole pixels.
            RepeatSeed(bits, 2, size_t(bytes) & ~size_t(1));
            break;
        }
        case 32: {
            // Blue, green, red, 0 from the colour reference 0x00BBGGRR.
            const uint8_t pixel[4] = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 0};
            std::memcpy(bits, pixel, 4);
            RepeatSeed(bits, 4, size_t(bytes) & ~size_t(3));
            break;
        }
        case 24:
        case 48: {
            const bool is24 = BitCount() == 24;
            if (value == 0 && high == 0) {
                // Zero looks the same at every offset, so no row pattern is needed.
                std::memset(bits, 0, size_t(bytes));
                break;
            }
            // One row is built, pixels only, and copied into every row.
            ZMem row;
            // Zeroed memory keeps the padding after the last pixel at 0. The pattern has to
            // restart in each row, since RowBytes need not be a multiple of 3 or 6.
            if (!row.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, uint64_t(RowBytes))) return false;
            const uint8_t pixel24[3] = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
            const uint8_t pixel48[6] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                        uint8_t(value >> 24), uint8_t(high), uint8_t(high >> 8)};
            const size_t pixelBytes = is24 ? 3 : 6;
            std::memcpy(row.Data, is24 ? pixel24 : pixel48, pixelBytes);
            RepeatSeed(row.Data, pixelBytes, size_t(Width()) * pixelBytes);
            // All rows are alike, so storage order does not matter.
            for (int y = 0; y < Height; ++y) std::memcpy(bits + int64_t(y) * RowBytes, row.Data, size_t(RowBytes));
            break;
        }
        default: return false;
    }
    return true;
}
