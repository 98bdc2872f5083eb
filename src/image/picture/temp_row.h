// A temporary byte row for one call: the picture's scratch row when it is large enough
// and is not the caller's own buffer, otherwise a zero-filled block of its own.
#pragma once

#include <cstdint>

#include "zglobal.h"
#include "zism.h"

class TempRow {
public:
    TempRow(const ZIsm& image, int64_t bytes, const void* avoid, int64_t avoidBytes) {
        const uint8_t* scratch = image.ScratchRow;
        const auto* a = static_cast<const uint8_t*>(avoid);
        const bool overlaps = a && scratch && a < scratch + image.ScratchBytes() && scratch < a + avoidBytes;
        if (scratch && bytes <= image.ScratchBytes() && !overlaps) Data = image.ScratchRow;
        else Data = Own.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, uint64_t(bytes > 0 ? bytes : 1));
    }
    uint8_t* Data = nullptr;

private:
    ZMem Own;
};
