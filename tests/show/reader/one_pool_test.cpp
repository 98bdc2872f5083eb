// One set of row-band threads per process: a decoder plug-in's passes over rows (the 1/8
// JPEG decoder's) run on the program's threads and make none of their own, from the show's
// thread as from its background reader.
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "image/fixtures.h"
#include "parallel_rows.h"
#include "picture_files.h"
#include "temp_folder_test.h"

namespace {

int ThreadsOfThisProcess() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

// A joined thread can stay listed for a moment while the kernel finishes its exit; a pool
// of the plug-in's own would stay for good.
int ThreadsOnceSettled(int expected) {
    int count = ThreadsOfThisProcess();
    for (int tries = 0; count != expected && tries < 500; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadsOfThisProcess();
    }
    return count;
}

class OnePoolTest : public TempFolderTest {};

TEST_F(OnePoolTest, PlugInsWorkOnTheProgramsThreads) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no threads to share";
    // The program's threads, made by a pass of its own.
    std::atomic<int> rows{0};
    ParallelRows(4096, 1, [&](int first, int end) { rows += end - first; });
    ASSERT_EQ(rows.load(), 4096);
    const int before = ThreadsOfThisProcess();
    const std::string path = dir + "big.jpg";
    ASSERT_TRUE(fixtures::WriteJpeg(path, fixtures::Pattern(2400, 1600), 2400, 1600, 90));
    for (int pass = 0; pass < 2; ++pass) {
        auto read = [&] {
            ZIsm picture;
            ReducedRead reduced;
            reduced.AtLeast = [](int, int, int& w, int& h) { w = 300, h = 200; };
            EXPECT_TRUE(LoadWithCommonDecoder(picture, path, reduced));
            EXPECT_EQ(reduced.Scale, 1);  // the 1/8 route, whose pieces run in bands
        };
        if (pass == 0) {
            read();
        } else {
            std::thread reader([&] {
                MarkBackgroundThread(true);
                read();
            });
            reader.join();
        }
        EXPECT_EQ(ThreadsOnceSettled(before), before) << "pass " << pass;
    }
}

}  // namespace
