// The slide read runs nicer than the show, and so do the threads it starts (a decoder's own
// workers); the shared band threads keep the show's priority.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "parallel_rows.h"
#include "slide_reader.h"
#include "temp_folder_test.h"

namespace {

int Niceness() { return getpriority(PRIO_PROCESS, id_t(gettid())); }

std::atomic<int> readNice{-100}, startedNice{-100}, bandNice{-100};

bool RecordingRead(ZJpegIsm&, const std::string&, const SlideReadParams&, ZSize&, std::unique_ptr<ZIsm>*) {
    readNice = Niceness();
    std::thread([] { startedNice = Niceness(); }).join();
    // A decoder's passes over rows, the first band work of the process here.
    ForceParallelBands(8);
    ParallelRows(8, 1, [](int, int) {});
    ForceParallelBands(0);
    return false;
}

class ReadPriority : public TempFolderTest {};

TEST_F(ReadPriority, TheReadAndItsThreadsRunNicerThanTheShowAndTheBandThreadsDoNot) {
    const int show = Niceness();
    const std::string path = dir + "p.jpg";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    {
        SlideReader reader([] {}, RecordingRead);
        SlideReadRequest request;
        request.Paths.push_back(path);
        reader.Start(std::move(request));
        ASSERT_TRUE(reader.WaitFinished(10000));
    }
    const int expected = std::min(show + 10, 19);
    EXPECT_EQ(readNice.load(), expected);
    EXPECT_EQ(startedNice.load(), expected);
    // Band work of the show's thread, after the read: every band thread at the show's priority.
    ForceParallelBands(64);
    std::atomic<int> highest{-100};
    ParallelRows(64, 1, [&](int, int) {
        int seen = highest.load();
        const int mine = Niceness();
        while (mine > seen && !highest.compare_exchange_weak(seen, mine)) {}
    });
    ForceParallelBands(0);
    EXPECT_EQ(highest.load(), show);
}

}  // namespace
