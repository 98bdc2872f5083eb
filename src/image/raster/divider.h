// Exact floor(x / d) by a multiply and a shift, for the scaler's sums: valid for every
// x < 256 x d when d < 2^20, with a plain division beyond.
#pragma once

#include <cstdint>

struct Divider {
    explicit Divider(uint32_t divisor)
        : Multiplier(divisor > 0 && divisor < (1u << 20) ? ((uint64_t(1) << 48) + divisor - 1) / divisor : 0),
          Divisor(divisor > 0 ? divisor : 1) {}
    uint32_t operator()(uint32_t x) const {
        return Multiplier ? uint32_t((uint64_t(x) * Multiplier) >> 48) : x / Divisor;
    }
    uint64_t Multiplier;
    uint32_t Divisor;
};
