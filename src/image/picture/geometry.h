// Rectangles and points in pixels, y = 0 at the top; right and bottom are exclusive.
#pragma once

#include <cstdint>

struct ZPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ZPoint&) const = default;
};

struct ZRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const ZRect&) const = default;
};
