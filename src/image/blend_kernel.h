// The per-channel blend on bytes: new = floor((s x (255 - a) + d x a) / 255), with the
// floor computed as (x + (x >> 8) + 1) >> 8. Every intermediate stays below 65535, so
// the loop runs in 16-bit lanes and the compiler vectorises it.
#pragma once

#include <cstddef>
#include <cstdint>

inline void BlendBytesUniform(uint8_t* __restrict destination, const uint8_t* __restrict source, size_t count,
                              unsigned weight) {
    const uint16_t a = uint16_t(weight);
    const uint16_t inverse = uint16_t(255 - weight);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t x = uint16_t(source[i] * inverse + destination[i] * a);
        destination[i] = uint8_t(uint16_t(x + (x >> 8) + 1) >> 8);
    }
}

inline uint8_t BlendByte(unsigned s, unsigned d, unsigned a) {
    const unsigned x = s * (255 - a) + d * a;
    return uint8_t((x + (x >> 8) + 1) >> 8);
}
