// Sizes computed from the fields of a file's header, which may hold any value: every
// product and sum is checked, and one that does not fit 64 bits is refused, not wrapped.
#pragma once

#include <cstdint>

#include "row_bytes.h"

// a x b; false when it overflows.
inline bool MultiplySize(int64_t a, int64_t b, int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
// a + b; false when it overflows.
inline bool AddSize(int64_t a, int64_t b, int64_t& out) { return !__builtin_add_overflow(a, b, &out); }
// The bytes of `rows` packed rows; false when they do not fit 64 bits.
inline bool PackedImageBytes(int bits, int64_t width, int64_t rows, int64_t& out) {
    return MultiplySize(PackedRowBytes(bits, width), rows, out);
}
