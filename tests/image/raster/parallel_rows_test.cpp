// Bands of rows across the cores: every row is in exactly one band, bands keep their
// minimum, and the call returns only when all are done, also when the threads are busy,
// from inside a band and in a forked child.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "parallel_rows.h"

namespace {
struct SplitScope {
    SplitScope(int threads, int bands) {
        LimitParallelThreads(threads);
        ForceParallelBands(bands);
    }
    ~SplitScope() {
        LimitParallelThreads(0);
        ForceParallelBands(0);
    }
};

// The bands a call made: how often each row was given, and the bands' sizes.
struct Bands {
    std::vector<std::atomic<int>> Times;
    std::atomic<int> Count{0}, Smallest{1 << 30};
    explicit Bands(int rows) : Times(size_t(rows)) {}
    void operator()(int first, int end) {
        for (int y = first; y < end; ++y) Times[size_t(y)].fetch_add(1);
        Count.fetch_add(1);
        int smallest = Smallest.load();
        while (end - first < smallest && !Smallest.compare_exchange_weak(smallest, end - first)) {
        }
    }
    bool EachRowOnce() const {
        for (const auto& t : Times)
            if (t.load() != 1) return false;
        return true;
    }
};

bool CoversOnce(int rows, int minRows) {
    Bands bands(rows);
    ParallelRows(rows, minRows, [&](int first, int end) { bands(first, end); });
    return bands.EachRowOnce();
}
}  // namespace

TEST(ParallelRowsTest, EveryRowOnceInBandsOfAtLeastTheMinimum) {
    struct Case {
        int Rows, MinRows, Threads, Bands;
        int WantBands;  // -1: as many as the machine's cores allow
    } cases[] = {
        {1, 1, 0, 0, 1},      {2, 1, 1, 0, 1},      {2, 1, 0, 2, 2},    {2, 1, 0, 5, 2},    {7, 3, 0, 3, 3},
        {1000, 300, 1, 0, 1}, {1000, 1000, 0, 0, 1}, {999, 1001, 0, 0, 1}, {64, 0, 0, 0, -1}, {2160, 17, 0, 0, -1},
        {2160, 17, 1, 7, 7},  {5, 1, 0, 1000, 5},
    };
    for (const Case& c : cases) {
        const SplitScope scope(c.Threads, c.Bands);
        Bands bands(c.Rows);
        ParallelRows(c.Rows, c.MinRows, [&](int first, int end) { bands(first, end); });
        EXPECT_TRUE(bands.EachRowOnce()) << c.Rows << " rows, at least " << c.MinRows;
        const int want = c.WantBands >= 0 ? c.WantBands : std::min(ParallelThreads(), c.Rows / std::max(c.MinRows, 1));
        EXPECT_EQ(bands.Count.load(), want) << c.Rows << " rows, at least " << c.MinRows;
        if (c.Bands == 0 && bands.Count.load() > 1) {
            EXPECT_GE(bands.Smallest.load(), c.MinRows) << c.Rows << " rows";
        }
    }
    int calls = 0;
    ParallelRows(0, 1, [&](int, int) { ++calls; });
    ParallelRows(-3, 1, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(ParallelRowsTest, CallsFromInsideABandAndFromOtherThreadsStillCoverTheirRows) {
    const SplitScope scope(0, 4);
    std::atomic<int> inner{0};
    Bands outer(8);
    ParallelRows(8, 1, [&](int first, int end) {
        outer(first, end);
        if (CoversOnce(10, 1)) inner.fetch_add(1);
    });
    EXPECT_TRUE(outer.EachRowOnce());
    EXPECT_EQ(inner.load(), 4);
    std::atomic<int> good{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) good.fetch_add(CoversOnce(100 + i, 1) ? 1 : 0);
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(good.load(), 4 * 50);
}

TEST(ParallelRowsTest, ForkedChildRunsItsBandsItself) {
    const SplitScope scope(0, 6);
    ASSERT_TRUE(CoversOnce(60, 1));  // the threads exist now
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(10);  // a child waiting for threads it has not got ends all the same
        _exit(CoversOnce(60, 1) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ParallelRowsTest, ThreadLimitIsKeptWithinTheCores) {
    LimitParallelThreads(1);
    EXPECT_EQ(ParallelThreads(), 1);
    LimitParallelThreads(1000);
    EXPECT_GE(ParallelThreads(), 1);
    LimitParallelThreads(0);
    const int cores = ParallelThreads();
    EXPECT_GE(cores, 1);
    EXPECT_LE(cores, int(std::max(std::thread::hardware_concurrency(), 1u)));
    LimitParallelThreads(1000);
    EXPECT_EQ(ParallelThreads(), cores);
    LimitParallelThreads(0);
}
