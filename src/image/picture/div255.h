// floor(x / 255) as (x + (x >> 8) + 1) >> 8, exact for every x below 65535. In the type
// of x, so that byte kernels on 16-bit values stay in 16-bit lanes.
#pragma once

template <typename T>
constexpr T Div255(T x) {
    return T(T(x + (x >> 8) + 1) >> 8);
}
