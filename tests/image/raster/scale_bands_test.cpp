// Shrinking a large picture runs in bands of destination rows across the cores: the pixels
// are those of the walk on one thread, wherever the bands start and in whatever order
// they run.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "parallel_rows.h"
#include "zism.h"

namespace {

// Every band on a thread of its own, the last started first; counts the calls cut into
// more than one band.
std::atomic<int> bandedCalls{0};
void EveryBandItsThread(int rows, int minRowsPerBand, parallel_rows_detail::BandCall call, const void* context) {
    const int bands = std::clamp(rows / std::max(minRowsPerBand, 1), 1, 7);
    if (bands > 1) ++bandedCalls;
    std::vector<std::thread> threads;
    for (int i = bands - 1; i >= 0; --i)
        threads.emplace_back([=] { call(context, int(int64_t(rows) * i / bands), int(int64_t(rows) * (i + 1) / bands)); });
    for (std::thread& t : threads) t.join();
}

// A picture whose every byte differs from its neighbours'.
void Fill(ZIsm& im) {
    std::vector<uint8_t> row(size_t(im.RowBytes));
    for (int y = 0; y < im.Height; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t((i * 7 + size_t(y) * 13 + (i * y) % 29) & 255);
        im.WriteRow(y, row.data());
    }
}

// The scaled picture's pixel bytes, row by row, without the padding.
std::vector<uint8_t> Scaled(const ZIsm& from, int type, int width, int height) {
    ZIsm to;
    EXPECT_TRUE(to.Create(type, width, height, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_TRUE(to.Scale(&from));
    std::vector<uint8_t> bytes, row(size_t(to.RowBytes));
    const size_t used = size_t(width) * (type == ZISM_24BIT ? 3 : 1);
    for (int y = 0; y < height; ++y) {
        to.ReadRow(y, row.data());
        bytes.insert(bytes.end(), row.begin(), row.begin() + ptrdiff_t(used));
    }
    return bytes;
}

TEST(ScaleBands, ShrinkingInBandsGivesThePixelsOfOneThread) {
    struct Case {
        int Type, Width, Height, ToWidth, ToHeight;
    } cases[] = {
        {ZISM_24BIT, 1500, 1100, 266, 196},   // both ways, rows not a whole number of source rows each
        {ZISM_24BIT, 2000, 1000, 720, 360},
        {ZISM_24BIT, 1203, 977, 1203, 301},  // rows only
        {ZISM_24BIT, 1600, 1200, 800, 1200}, // columns only
        {ZISM_24BIT, 1024, 2048, 7, 999},
        {ZISM_8BIT_GREY, 1500, 1100, 266, 196},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " to " << c.ToWidth << "x" << c.ToHeight);
        ZIsm from;
        ASSERT_TRUE(from.Create(c.Type, c.Width, c.Height, 0, nullptr, 0, 0, kStoreAny));
        Fill(from);
        LimitParallelThreads(1);
        const std::vector<uint8_t> oneThread = Scaled(from, c.Type, c.ToWidth, c.ToHeight);
        LimitParallelThreads(0);
        UseHostBandRunner(EveryBandItsThread);
        bandedCalls = 0;
        const std::vector<uint8_t> banded = Scaled(from, c.Type, c.ToWidth, c.ToHeight);
        UseHostBandRunner(nullptr);
        EXPECT_GT(bandedCalls.load(), 0) << "the scaling ran on one thread";
        EXPECT_TRUE(banded == oneThread) << "the pixels differ";
    }
}

}  // namespace
