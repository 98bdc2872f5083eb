// The per-channel blend on bytes: new = floor((s x (255 - a) + d x a) / 255), with the
// floor computed as (x + (x >> 8) + 1) >> 8. Every intermediate stays below 65535, so
// the loop runs in 16-bit lanes.
#pragma once

#include <cstddef>
#include <cstdint>

// One weight for all `count` bytes; AVX2 where the processor has it.
void BlendBytesUniform(uint8_t* __restrict destination, const uint8_t* __restrict source, size_t count,
                       unsigned weight);

// The same into a third row: out = floor((s x (255 - a) + d x a) / 255).
void BlendBytesInto(uint8_t* __restrict out, const uint8_t* __restrict source, const uint8_t* __restrict destination,
                    size_t count, unsigned weight);

inline uint8_t BlendByte(unsigned s, unsigned d, unsigned a) {
    const unsigned x = s * (255 - a) + d * a;
    return uint8_t((x + (x >> 8) + 1) >> 8);
}
