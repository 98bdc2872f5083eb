#include "slide_reader.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "parallel_rows.h"
#include "prefetched_read.h"

namespace {
std::atomic<int> readsRunning{0};

// How much nicer than the show the read runs. Linux gives a new thread its creator's nice
// value, so the decoders' own threads (libde265's, dav1d's), made by the read, take it
// too, and many of them on few cores no longer delay the show's frames. Nice rather than
// SCHED_IDLE: the read still gets its share against other programs, and the show waits
// for it when the slide is due.
constexpr int kReadNiceness = 10;

void LowerReadPriority() {
    // The shared band threads are made first, at the show's priority, and keep it.
    StartBandThreads();
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, id_t(gettid()));
    if (errno == 0) setpriority(PRIO_PROCESS, id_t(gettid()), std::min(now + kReadNiceness, 19));
}
}  // namespace

SlideRead ReadRequest(SlideReadRequest request, SlideReadFunction read) {
    SlideRead result;
    result.Picture = std::make_unique<ZJpegIsm>(request.Params.UseJpegRoute);
    result.Missing = std::make_unique<MissingFiles>();
    result.Index = ReadFirstReadable(*result.Picture, request, result.FileSize,
                                     request.WantMotionSource ? &result.MotionSource : nullptr, read,
                                     result.Missing.get());
    if (result.Index < 0) result.Picture.reset(), result.MotionSource.reset();
    result.Request = std::move(request);
    return result;
}

int SlideReadsRunning() { return readsRunning.load(); }
void CountReadRunning(int change) { readsRunning += change; }

struct SlideReader::State {
    std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable ReadDone;  // a wanted read has finished
    ReadFunction Read;
    // The request waiting for the worker, the one it works on, and what it gave.
    std::optional<SlideReadRequest> Waiting;
    std::shared_ptr<PrefetchedRead> WaitingEarly;  // a read begun before, for Waiting
    uint64_t Wanted = 0;   // the ticket of the read the show wants; 0 none
    uint64_t Tickets = 0;
    std::optional<SlideRead> Done;
    bool Quit = false;
    bool WorkerMade = false;
    std::thread Worker;

    std::mutex CallbackMutex;  // held while `Finished` runs, so the reader's end waits for it
    std::function<void()> Finished;

    void Work() {
        // A frame of the show goes ahead of this thread's passes over rows.
        MarkBackgroundThread(true);
        LowerReadPriority();
        std::unique_lock<std::mutex> lock(Mutex);
        for (;;) {
            Wake.wait(lock, [&] { return Quit || Waiting.has_value(); });
            if (Quit) return;
            SlideReadRequest request = std::move(*Waiting);
            Waiting.reset();
            std::shared_ptr<PrefetchedRead> early = std::move(WaitingEarly);
            WaitingEarly.reset();
            const uint64_t ticket = Wanted;
            lock.unlock();

            ++readsRunning;
            std::optional<SlideRead> taken;
            if (early) taken = early->TakeFor(request);
            early.reset();
            SlideRead result = taken ? std::move(*taken) : ReadRequest(std::move(request), Read);
            --readsRunning;

            lock.lock();
            if (ticket != Wanted || Quit) {
                // Discarded while it ran: its pixels go at once.
                lock.unlock();
                result.Picture.reset();
                result.MotionSource.reset();
                lock.lock();
                continue;
            }
            Done = std::move(result);
            ReadDone.notify_all();
            lock.unlock();
            {
                std::lock_guard<std::mutex> callback(CallbackMutex);
                if (Finished) Finished();
            }
            lock.lock();
        }
    }
};

SlideReader::SlideReader(std::function<void()> finished, ReadFunction read) : Shared(std::make_shared<State>()) {
    Shared->Finished = std::move(finished);
    Shared->Read = std::move(read);
}

SlideReader::~SlideReader() {
    {
        std::lock_guard<std::mutex> callback(Shared->CallbackMutex);
        Shared->Finished = nullptr;
    }
    std::unique_lock<std::mutex> lock(Shared->Mutex);
    Shared->Quit = true;
    Shared->Waiting.reset();
    Shared->WaitingEarly.reset();
    Shared->Done.reset();
    Shared->Wanted = 0;
    Shared->Wake.notify_all();
    if (!Shared->WorkerMade) return;
    lock.unlock();
    // The worker keeps the state alive until it has left its read.
    Shared->Worker.detach();
}

void SlideReader::Start(SlideReadRequest request, std::shared_ptr<PrefetchedRead> early) {
    std::optional<SlideRead> dropped;  // freed outside the lock
    std::lock_guard<std::mutex> lock(Shared->Mutex);
    dropped = std::move(Shared->Done);
    Shared->Done.reset();
    Shared->Waiting = std::move(request);
    Shared->WaitingEarly = std::move(early);
    Shared->Wanted = ++Shared->Tickets;
    if (!Shared->WorkerMade) {
        Shared->WorkerMade = true;
        std::shared_ptr<State> state = Shared;
        Shared->Worker = std::thread([state] { state->Work(); });
    }
    Shared->Wake.notify_one();
}

void SlideReader::Cancel() {
    std::optional<SlideRead> dropped;
    std::lock_guard<std::mutex> lock(Shared->Mutex);
    dropped = std::move(Shared->Done);
    Shared->Done.reset();
    Shared->Waiting.reset();
    Shared->WaitingEarly.reset();
    Shared->Wanted = 0;
}

bool SlideReader::Pending() const {
    std::lock_guard<std::mutex> lock(Shared->Mutex);
    return Shared->Wanted != 0;
}

bool SlideReader::WaitFinished(int timeoutMs) {
    std::unique_lock<std::mutex> lock(Shared->Mutex);
    return Shared->ReadDone.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                     [&] { return Shared->Done.has_value() || Shared->Wanted == 0; });
}

std::optional<SlideRead> SlideReader::Take() {
    std::lock_guard<std::mutex> lock(Shared->Mutex);
    if (!Shared->Done) return std::nullopt;
    std::optional<SlideRead> result = std::move(Shared->Done);
    Shared->Done.reset();
    Shared->Wanted = 0;
    return result;
}
