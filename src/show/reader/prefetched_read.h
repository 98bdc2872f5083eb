// The first slide's read begun before the show exists: the program starts it on a thread
// of its own while the window system, the window and its bar are being made, and the show
// takes it in place of its own first read when it asks for exactly the same read (the
// same files, view and screen height, colour and motion), so the picture is the one its
// own read would give. Any other read is made as usual and the early one is dropped.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "slide_reader.h"

class PrefetchedRead {
public:
    // Runs on the read's thread before it reads: the read to make, or none (then nothing
    // is read).
    using Prepare = std::function<std::optional<SlideReadRequest>()>;

    // Starts the thread at once.
    explicit PrefetchedRead(Prepare prepare, SlideReadFunction read = ReadSlidePicture);
    // Does not wait for the thread: it finishes on its own, frees what it read and ends.
    ~PrefetchedRead();
    PrefetchedRead(const PrefetchedRead&) = delete;
    PrefetchedRead& operator=(const PrefetchedRead&) = delete;

    // Waits for the read to finish; what it read when it was made for exactly `wanted`
    // (then it is handed over, once), otherwise none.
    std::optional<SlideRead> TakeFor(const SlideReadRequest& wanted);

private:
    struct State;
    std::shared_ptr<State> Shared;
};

// Two requests for the same read: the same paths in the same order, the same parameters.
bool SameRead(const SlideReadRequest& a, const SlideReadRequest& b);
