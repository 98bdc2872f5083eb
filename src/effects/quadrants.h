// The sizes the quadrant and line effects work with: those of the composition.
#pragma once

#include "mul_div.h"
#include "zism.h"

struct Quadrants {
    explicit Quadrants(const ZIsm& composition)
        : W(Cut16(composition.Width())), H(Cut16(composition.Height)), hw(W / 2), hh(H / 2) {}
    int W, H, hw, hh;
    ZRect TopLeft() const { return {0, 0, hw, hh}; }
    ZRect TopRight() const { return {hw, 0, W, hh}; }
    ZRect BottomLeft() const { return {0, hh, hw, H}; }
    ZRect BottomRight() const { return {hw, hh, W, H}; }
    ZRect BottomHalf() const { return {0, hh, W, H}; }
};
