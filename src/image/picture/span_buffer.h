// The packed intermediate of one converting span call: on the stack for rows up to a
// few thousand pixels, otherwise a memory block taken for the call.
#pragma once

#include <cstdint>

#include "div255.h"
#include "row_bytes.h"
#include "zglobal.h"
#include "zmem.h"

class SpanBuffer {
public:
    explicit SpanBuffer(int64_t bytes) {
        if (bytes <= int64_t(sizeof Local)) Data = Local;
        else Data = Own.Alloc(ZGMEM_MOVEABLE, uint64_t(bytes));
    }
    SpanBuffer(const SpanBuffer&) = delete;
    SpanBuffer& operator=(const SpanBuffer&) = delete;
    uint8_t* Data = nullptr;

private:
    alignas(16) uint8_t Local[16384];
    ZMem Own;
};
