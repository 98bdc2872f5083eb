#include "parallel_rows.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using parallel_rows_detail::BandCall;

// Passes over memory gain little past this many threads, and each one woken costs a few
// microseconds per call.
constexpr int kMostThreads = 16;

std::atomic<int> threadLimit{0};
std::atomic<int> forcedBands{0};
std::atomic<parallel_rows_detail::RunFunction> hostRun{nullptr};
thread_local bool inBand = false;
thread_local bool backgroundThread = false;

// The cores this process may run on, as it starts: those of the machine, fewer where its
// affinity mask (a container's share, taskset) says so.
int CoreThreads() {
    static const int threads = [] {
        int cores = int(std::thread::hardware_concurrency());
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            cores = cores > 0 ? std::min(cores, CPU_COUNT(&allowed)) : CPU_COUNT(&allowed);
        return std::clamp(cores, 1, kMostThreads);
    }();
    return threads;
}

// [first, end) of band i of `bands` over `rows`: the rows shared out as evenly as whole
// rows allow.
int BandStart(int rows, int bands, int i) { return int(int64_t(rows) * i / bands); }

void RunSerially(int rows, int bands, BandCall call, const void* context) {
    for (int i = 0; i < bands; ++i) call(context, BandStart(rows, bands, i), BandStart(rows, bands, i + 1));
}

// The waiting threads and the one call they work on. Bands are taken from a shared count,
// so a thread that is late to wake simply takes fewer.
class BandPool {
public:
    explicit BandPool(int workers) : Owner(getpid()) {
        for (int i = 0; i < workers; ++i) {
            try {
                Workers.emplace_back([this] { Work(); });
            } catch (...) {
                break;  // fewer threads: the calls run on those there are
            }
        }
    }

    // False when the threads are not to be had (a call of another thread holds them, or
    // this is a forked child, where they do not exist): the caller runs the bands itself.
    bool TryRun(int rows, int bands, int threads, BandCall call, const void* context) {
        if (getpid() != Owner || Workers.empty()) return false;
        const bool background = backgroundThread;
        std::unique_lock<std::mutex> busy(Busy, std::defer_lock);
        if (background) {
            if (!busy.try_lock()) return false;
        } else {
            // A frame waits for a background call to give the threads up (it does so
            // between two of its bands), not for it to end.
            ForegroundWaiting.fetch_add(1);
            busy.lock();
            ForegroundWaiting.fetch_sub(1);
        }
        const int helpers = std::min({threads - 1, bands - 1, int(Workers.size())});
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Job = {rows, bands, call, context, background};
            Next.store(0, std::memory_order_relaxed);
            Places = helpers;
            Open = true;
            ++Generation;
        }
        for (int i = 0; i < helpers; ++i) Wake.notify_one();
        TakeBands(Job);
        {
            std::unique_lock<std::mutex> lock(Mutex);
            // Every band is taken once the caller's own loop ends (or, for a background call
            // that gave way, those left are its own); those still running belong to threads
            // that have joined, and no thread joins once the call is closed.
            Open = false;
            Done.wait(lock, [this] { return Joined == 0; });
        }
        const int left = std::min(Next.load(), bands);
        busy.unlock();
        for (int i = left; i < bands; ++i) call(context, BandStart(rows, bands, i), BandStart(rows, bands, i + 1));
        return true;
    }

private:
    struct Call {
        int Rows = 0, Bands = 0;
        BandCall Function = nullptr;
        const void* Context = nullptr;
        bool Background = false;
    };

    // A background call stops taking bands once a frame waits for the threads.
    bool GiveWay(const Call& job) const { return job.Background && ForegroundWaiting.load() > 0; }

    void TakeBands(const Call& job) {
        inBand = true;
        while (!GiveWay(job)) {
            const int i = Next.fetch_add(1);
            if (i >= job.Bands) break;
            job.Function(job.Context, BandStart(job.Rows, job.Bands, i), BandStart(job.Rows, job.Bands, i + 1));
        }
        inBand = false;
    }

    void Work() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(Mutex);
        for (;;) {
            Wake.wait(lock, [&] { return Open && Places > 0 && Generation != seen; });
            seen = Generation;
            --Places;
            ++Joined;
            const Call job = Job;
            lock.unlock();
            TakeBands(job);
            lock.lock();
            if (--Joined == 0) Done.notify_one();
        }
    }

    const pid_t Owner;
    std::vector<std::thread> Workers;
    std::mutex Busy;  // held by the one call the threads work on
    std::mutex Mutex;
    std::condition_variable Wake, Done;
    Call Job;
    std::atomic<int> Next{0};
    std::atomic<int> ForegroundWaiting{0};
    uint64_t Generation = 0;
    int Places = 0;  // threads that may still join the open call
    int Joined = 0;  // threads working on the call
    bool Open = false;
};

// Made once and kept to the end of the process: its threads wait until the process ends
// (a pool joined at exit could not be in a forked child, whose copy has no threads).
BandPool& Pool() {
    static BandPool* pool = new BandPool(CoreThreads() - 1);
    return *pool;
}
}  // namespace

void parallel_rows_detail::Run(int rows, int minRowsPerBand, BandCall call, const void* context) {
    // A plug-in's copy: the program's threads do the work.
    if (const RunFunction host = hostRun.load(std::memory_order_acquire); host && host != &Run)
        return host(rows, minRowsPerBand, call, context);
    const int threads = ParallelThreads();
    const int forced = forcedBands.load(std::memory_order_relaxed);
    const int bands = forced > 0 ? std::min(forced, rows) : std::clamp(rows / std::max(minRowsPerBand, 1), 1, threads);
    if (bands > 1 && threads > 1 && !inBand && Pool().TryRun(rows, bands, threads, call, context)) return;
    RunSerially(rows, bands, call, context);
}

void LimitParallelThreads(int threads) { threadLimit.store(std::max(threads, 0), std::memory_order_relaxed); }

void ForceParallelBands(int bands) { forcedBands.store(std::max(bands, 0), std::memory_order_relaxed); }

int ParallelThreads() {
    const int limit = threadLimit.load(std::memory_order_relaxed);
    const int cores = CoreThreads();
    return limit > 0 ? std::min(limit, cores) : cores;
}

void UseHostBandRunner(parallel_rows_detail::RunFunction run) { hostRun.store(run, std::memory_order_release); }

void MarkBackgroundThread(bool background) { backgroundThread = background; }

void StartBandThreads() {
    const parallel_rows_detail::RunFunction host = hostRun.load(std::memory_order_acquire);
    if (ParallelThreads() > 1 && (!host || host == &parallel_rows_detail::Run)) Pool();
}
