// Large passes over the rows of a picture split into horizontal bands that run across the
// cores. The call returns once every band is done, so the caller stays one thread of
// control: nothing it started runs after the call.
//
// The threads are made on first use, one per core besides the calling thread, and wait
// between calls. Small work, a machine of one core, a call made from inside a band or
// while another thread's call holds the threads, and a forked child all run the bands
// on the calling thread, one after another.
#pragma once

#include <type_traits>

namespace parallel_rows_detail {
using BandCall = void (*)(const void* context, int first, int end);
void Run(int rows, int minRowsPerBand, BandCall call, const void* context);
using RunFunction = void (*)(int rows, int minRowsPerBand, BandCall call, const void* context);
}  // namespace parallel_rows_detail

// One set of threads per process: a decoder plug-in carries its own copy of this code,
// and the program hands it its own Run, to which every call of the plug-in's copy then
// goes (no threads of the copy's own are made).
void UseHostBandRunner(parallel_rows_detail::RunFunction run);

// Marks the calling thread as one whose work may wait (the show's background read): its
// calls take the threads only when they are free, and give them up, finishing their own
// bands alone, as soon as a call of another thread (a frame of the show) wants them.
void MarkBackgroundThread(bool background);

// Makes the threads now if they are not yet made: a thread about to lower its own priority
// calls this first, so that the shared threads do not take its priority from it.
void StartBandThreads();

// Calls fn(first, end) for bands [first, end) that together cover rows [0, rows) once
// each, in no particular order and possibly at the same time. A band holds at least
// `minRowsPerBand` rows unless the whole work is smaller. fn must touch only what its
// own rows own, and must not throw.
template <typename Fn>
void ParallelRows(int rows, int minRowsPerBand, const Fn& fn) {
    if (rows <= 0) return;
    parallel_rows_detail::Run(
        rows, minRowsPerBand,
        [](const void* context, int first, int end) { (*static_cast<const Fn*>(context))(first, end); }, &fn);
}

// The threads a call may use, the calling one included: 1 runs every band on the calling
// thread, 0 (the start) one per core. For measuring and testing.
void LimitParallelThreads(int threads);
// Every call cut into exactly min(bands, rows) bands whatever its minimum, so that a test
// can put band boundaries where it wants on any machine; 0 (the start) turns it off.
void ForceParallelBands(int bands);
// The threads a call would use now (at least 1).
int ParallelThreads();
