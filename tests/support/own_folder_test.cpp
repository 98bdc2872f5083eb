// Each test program runs in a temporary folder of its own: names a test writes there (a
// "three.lst", a "read.ini") meet no other test's, nor another run's at the same time.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "temp_folder_test.h"

namespace {

TEST(OwnFolderTest, TheTemporaryFolderIsTheRunsOwn) {
    const std::string temp = testing::TempDir();
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(std::filesystem::path(temp).lexically_normal(), std::filesystem::path("/tmp/").lexically_normal());
    struct stat info {};
    ASSERT_EQ(stat(temp.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);  // no one else's files in it
    EXPECT_EQ(info.st_uid, getuid());
    const char* tmpdir = std::getenv("TMPDIR");
    ASSERT_NE(tmpdir, nullptr);
    EXPECT_EQ(std::filesystem::path(tmpdir) / "", std::filesystem::path(temp));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(std::string(runtime).rfind(tmpdir, 0), 0u);  // the show's lock and socket too
}

class OwnFolderFixtureTest : public TempFolderTest {};

TEST_F(OwnFolderFixtureTest, AFixturesFolderLiesInsideIt) {
    EXPECT_EQ(dir.rfind(testing::TempDir(), 0), 0u) << dir;
}

}  // namespace
