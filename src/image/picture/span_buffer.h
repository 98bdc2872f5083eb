// The packed intermediate of one converting span call: on the stack for rows up to a
// few thousand pixels, otherwise a memory block taken for the call.
#pragma once

#include <cstdint>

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

// ((bits x n + 31) / 32) x 4: the bytes of n packed pixels.
inline int64_t PackedSpanBytes(int bits, int64_t n) { return ((bits * n + 31) / 32) * 4; }

// floor(x / 255) for every x below 65535.
inline unsigned Div255(unsigned x) { return (x + (x >> 8) + 1) >> 8; }
