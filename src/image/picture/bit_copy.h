// Copies runs of bits between byte strings, most significant bit first, by shifting
// whole bytes (each output byte made from two input bytes). Destination bits outside
// the run keep their values; no byte past the run is read or written.
#pragma once

#include <cstdint>

void CopyBits(uint8_t* destination, int64_t destinationBit, const uint8_t* source, int64_t sourceBit, int64_t count);
