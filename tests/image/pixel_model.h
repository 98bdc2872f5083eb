// A plain per-pixel model of picture storage, straight from the layout rules: rows from
// BitsOffset, bottom-up when the header's height is positive, pixels packed from the
// most significant bit, multi-byte pixels little-endian.
#pragma once

#include <cstdint>
#include <random>

#include "zism.h"

inline int64_t ModelRowStart(const ZIsm& im, int y) {
    const int row = im.Header->biHeight > 0 ? im.Height - 1 - y : y;
    return im.BitsOffset + int64_t(row) * im.RowBytes;
}

inline uint64_t ModelGet(const ZIsm& im, int x, int y) {
    const int bits = im.BitCount();
    const uint8_t* row = im.DataBlock->Data + ModelRowStart(im, y);
    if (bits < 8) {
        const int64_t bit = int64_t(x) * bits;
        return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    uint64_t v = 0;
    for (int b = bits / 8 - 1; b >= 0; --b) v = (v << 8) | row[int64_t(x) * (bits / 8) + b];
    return v;
}

inline void ModelSet(ZIsm& im, int x, int y, uint64_t v) {
    const int bits = im.BitCount();
    uint8_t* row = im.DataBlock->Data + ModelRowStart(im, y);
    if (bits < 8) {
        const int64_t bit = int64_t(x) * bits;
        const int shift = int(8 - bits - bit % 8);
        const uint8_t mask = uint8_t(((1u << bits) - 1) << shift);
        row[bit / 8] = uint8_t((row[bit / 8] & ~mask) | ((v << shift) & mask));
        return;
    }
    for (int b = 0; b < bits / 8; ++b) row[int64_t(x) * (bits / 8) + b] = uint8_t(v >> (8 * b));
}

// A pixel of a packed buffer, the i-th from its first bit.
inline uint64_t BufferGet(const uint8_t* buffer, int bits, int64_t i) {
    if (bits < 8) {
        const int64_t bit = i * bits;
        return (buffer[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    uint64_t v = 0;
    for (int b = bits / 8 - 1; b >= 0; --b) v = (v << 8) | buffer[i * (bits / 8) + b];
    return v;
}

inline void FillRandom(ZIsm& im, uint32_t seed) {
    std::mt19937 random(seed);
    for (int64_t i = im.BitsOffset; i < im.DataBlock->Size; ++i) im.DataBlock->Data[i] = uint8_t(random());
}

inline int FloorMod(int64_t a, int64_t b) { return int(((a % b) + b) % b); }
