// The next slide's picture read on a worker thread while the show goes on. The show asks
// for one read at a time; a new request, or Cancel, discards whatever read was asked for
// before (a decoder cannot be stopped in the middle: a read under way runs to its end and
// its picture is freed at once). So at most one read is under way and at most one
// finished picture waits to be taken.
//
// The show's own state is never touched here: a request carries everything the read
// needs, and the finished picture is handed over only when the show takes it, on its own
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "slide_read.h"

class PrefetchedRead;

struct SlideRead {
    SlideReadRequest Request;
    int Index = -1;  // the path in Request.Paths that was read; -1 none could be
    std::unique_ptr<ZJpegIsm> Picture;  // set when one was read
    std::unique_ptr<ZIsm> MotionSource;  // when asked for and made
    ZSize FileSize;
    // What the read found out about missing files (gone folders, folder listings), for the
    // show to pass over the slides after the request's that are known missing too.
    std::unique_ptr<MissingFiles> Missing;
};

// Reads `request` on the calling thread (ReadFirstReadable), keeping what it found out
// about missing files: the read a SlideReader's worker makes.
SlideRead ReadRequest(SlideReadRequest request, SlideReadFunction read = ReadSlidePicture);

class SlideReader {
public:
    using ReadFunction = SlideReadFunction;

    // `finished` runs on the worker thread each time a read that is still wanted has
    // finished: it must only tell the show's thread (post to it). `read` does the reading.
    explicit SlideReader(std::function<void()> finished, ReadFunction read = ReadSlidePicture);
    // Does not wait for a read under way: the worker finishes it on its own, frees it and
    // ends. `finished` is not called any more once this has begun.
    ~SlideReader();
    SlideReader(const SlideReader&) = delete;
    SlideReader& operator=(const SlideReader&) = delete;

    // Asks for a read; any earlier one is discarded. With `early`, a read begun before
    // (PrefetchedRead) is waited for and taken when it was made for this request; otherwise
    // the request is read as usual.
    void Start(SlideReadRequest request, std::shared_ptr<PrefetchedRead> early = nullptr);
    void Cancel();
    // A read was asked for and has not been taken (nor cancelled).
    bool Pending() const;
    // The read asked for last, once it has finished; empty while it runs.
    std::optional<SlideRead> Take();
    // Waits up to `timeoutMs` for the read asked for to finish; true when it has (or none
    // is pending any more).
    bool WaitFinished(int timeoutMs);

private:
    struct State;
    std::shared_ptr<State> Shared;
};

// Reads running on the workers of this process: a program that ends while one runs leaves
// without waiting for it.
int SlideReadsRunning();
// Reads run on threads of their own (PrefetchedRead) count in it too.
void CountReadRunning(int change);
