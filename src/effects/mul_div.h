// Effect geometry works on 16-bit signed values; products are taken in 64 bits and
// rounded to the nearest integer, halves away from zero.
#pragma once

#include <cstdint>

// p x q / r rounded; -1 when r is 0 or the result does not fit 32 bits.
inline int32_t MulDiv(int32_t p, int32_t q, int32_t r) {
    if (r == 0) return -1;
    const int64_t product = int64_t(p) * q;
    const bool negative = (product < 0) != (r < 0);
    const uint64_t magnitude = uint64_t(product < 0 ? -product : product);
    const uint64_t divisor = uint64_t(r < 0 ? -int64_t(r) : int64_t(r));
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > uint64_t(INT32_MAX)) return -1;
    return negative ? -int32_t(quotient) : int32_t(quotient);
}

inline int16_t Cut16(int64_t value) { return int16_t(uint16_t(uint64_t(value))); }
