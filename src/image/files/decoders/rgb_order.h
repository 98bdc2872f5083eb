// Samples in red, green, blue order to the blue, green, red order of the picture's rows.
#pragma once

#include <cstdint>

namespace decoders {

// `width` pixels of 3 bytes from `from` to `to` (not overlapping), red and blue exchanged.
void RgbToBgr(const uint8_t* __restrict from, uint8_t* __restrict to, uint32_t width);

}  // namespace decoders
