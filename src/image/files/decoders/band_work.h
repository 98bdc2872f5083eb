// Small helpers the JPEG routes share for work split across the cores.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "parallel_rows.h"

namespace decoders {

inline int DivideUp(int64_t a, int64_t b) {
    return int((a + b - 1) / b);
}

// Calls work(i) for every i below count in bands across the cores (one call to a band
// where there are threads enough, so that a background read gives its threads up to the
// show's frames after each band), returning when all are done. False when any call says
// so (damage) or throws (out of memory); the calls not yet begun are then left out.
template <typename Work>
bool ForEach(size_t count, const Work& work) {
    std::atomic<bool> failed{false};
    ParallelRows(int(count), 1, [&](int first, int end) {
        try {
            for (int i = first; i < end && !failed; ++i)
                if (!work(size_t(i))) failed = true;
        } catch (...) {
            failed = true;
        }
    });
    return !failed;
}

}  // namespace decoders
