#include "prefetched_read.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "parallel_rows.h"

struct PrefetchedRead::State {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::optional<SlideRead> Result;
};

PrefetchedRead::PrefetchedRead(Prepare prepare, SlideReadFunction read) : Shared(std::make_shared<State>()) {
    std::shared_ptr<State> state = Shared;
    // The counter is raised here, not on the thread: a program that ends right after this
    // has started it must know that a read may be under way.
    CountReadRunning(+1);
    std::thread([state, prepare = std::move(prepare), read] {
        // At the show's own priority: nothing is on the screen yet, the show waits for it.
        // The band threads made now keep that priority too.
        StartBandThreads();
        std::optional<SlideRead> result;
        if (std::optional<SlideReadRequest> request = prepare()) result = ReadRequest(std::move(*request), read);
        {
            std::lock_guard<std::mutex> lock(state->Mutex);
            state->Result = std::move(result);
            state->Finished = true;
        }
        state->Done.notify_all();
        CountReadRunning(-1);
    }).detach();
}

PrefetchedRead::~PrefetchedRead() {
    // Whatever was read and not taken goes with the last holder of the state.
    std::lock_guard<std::mutex> lock(Shared->Mutex);
    if (Shared->Finished) Shared->Result.reset();
}

std::optional<SlideRead> PrefetchedRead::TakeFor(const SlideReadRequest& wanted) {
    std::optional<SlideRead> result;
    {
        std::unique_lock<std::mutex> lock(Shared->Mutex);
        Shared->Done.wait(lock, [&] { return Shared->Finished; });
        result = std::move(Shared->Result);
        Shared->Result.reset();
    }
    if (result && !SameRead(result->Request, wanted)) result.reset();  // freed outside the lock
    return result;
}

bool SameRead(const SlideReadRequest& a, const SlideReadRequest& b) {
    const SlideReadParams& p = a.Params;
    const SlideReadParams& q = b.Params;
    if (p.ViewSize != q.ViewSize || p.ScreenHeight != q.ScreenHeight || p.FullDecode != q.FullDecode ||
        p.UseJpegRoute != q.UseJpegRoute || p.MotionZoom != q.MotionZoom || p.ManageColour != q.ManageColour ||
        a.WantMotionSource != b.WantMotionSource || a.Paths.size() != b.Paths.size())
        return false;
    for (size_t i = 0; i < a.Paths.size(); ++i)
        if (a.Paths[i] != b.Paths[i]) return false;
    return true;
}
