// The bytes of a packed row: `width` pixels of `bits` each, padded to whole 32-bit words.
#pragma once

#include <cstdint>

constexpr int64_t PackedRowBytes(int bits, int64_t width) { return (int64_t(bits) * width + 31) / 32 * 4; }
