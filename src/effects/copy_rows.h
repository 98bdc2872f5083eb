// A step's copies of rectangles of the picture drawn over the background row by row: the
// pixels of filling the composition and then copying each rectangle in turn (CopyRect,
// clipped to both pictures), with each row written once and the rows in bands across the
// cores.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"
#include "zism.h"

// Rectangle Source of the picture, to At in the composition.
struct PictureCopy {
    ZRect Source;
    ZPoint At;
};

// False, with nothing drawn, where drawing by rows does not apply (pictures that are not
// plain 24-bit ones, one picture as both): the caller fills and copies.
bool DrawCopiesByRows(ZIsm& composition, const ZIsm& picture, const std::vector<PictureCopy>& copies,
                      uint32_t background);
