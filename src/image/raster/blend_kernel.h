// The per-channel blend on bytes: new = floor((s x (255 - a) + d x a) / 255), with the
// floor computed as (x + (x >> 8) + 1) >> 8. Every intermediate stays below 65535, so
// the loop runs in 16-bit lanes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "div255.h"

// One weight for all `count` bytes; AVX2 where the processor has it.
void BlendBytesUniform(uint8_t* __restrict destination, const uint8_t* __restrict source, size_t count,
                       unsigned weight);

// The same into a third row: out = floor((s x (255 - a) + d x a) / 255).
void BlendBytesInto(uint8_t* __restrict out, const uint8_t* __restrict source, const uint8_t* __restrict destination,
                    size_t count, unsigned weight);

// As BlendBytesInto, for the rows of a large frame that is written whole: with AVX2 the
// results go to memory past the caches, so the destination is not fetched before it is
// overwritten. (For frames that fit the caches the plain form is faster.)
void BlendBytesIntoStreaming(uint8_t* __restrict out, const uint8_t* __restrict source,
                             const uint8_t* __restrict destination, size_t count, unsigned weight);
// Frames of at least this many bytes are written with the streaming form.
constexpr size_t kStreamingFrameBytes = size_t(16) << 20;

inline uint8_t BlendByte(unsigned s, unsigned d, unsigned a) {
    return uint8_t(Div255(s * (255 - a) + d * a));
}
