// brisu-render on files, as a user runs it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "../image/pixel_model.h"
#include "bmp.h"
#include "picture_prep.h"

namespace {

class RenderTool : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/rendertestXXXXXX";
        dir = mkdtemp(pattern);
        ZIsm picture;
        ASSERT_TRUE(picture.Create(1, 333, 211, 0, nullptr, 0, 0, kStoreAny));
        for (int y = 0; y < 211; ++y)
            for (int x = 0; x < 333; ++x) ModelSet(picture, x, y, uint64_t((x * 7) & 255) | uint64_t(y & 255) << 8 | uint64_t((x ^ y) & 255) << 16);
        input = dir + "/in.bmp";
        ASSERT_TRUE(SaveBmp(picture, input));
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    int Run(const std::string& arguments) {
        const int status = std::system((std::string(BRISU_RENDER) + " " + arguments + " 2>" + dir + "/err").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string dir, input;
};

TEST_F(RenderTool, ScaleMatchesTheLibrary) {
    ASSERT_EQ(Run("scale " + input + " " + dir + "/out.bmp 120 77"), 0);
    ZIsm out, source, expected;
    ASSERT_TRUE(LoadBmp(out, dir + "/out.bmp"));
    ASSERT_TRUE(LoadBmp(source, input));
    ASSERT_TRUE(expected.Create(1, 120, 77, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(expected.Scale(&source));
    EXPECT_EQ(out.Header->biHeight, 77);  // bottom-up
    EXPECT_EQ(out.BitsOffset, 40);
    EXPECT_EQ(std::memcmp(out.DataBlock->Data + 40, expected.DataBlock->Data + 40, size_t(77) * out.RowBytes), 0);
}

TEST_F(RenderTool, PrepareWithOptionsAnywhere) {
    ASSERT_EQ(Run("--view-size 0 prepare " + input + " --screen 1024x768 " + dir + "/out.bmp"), 0);
    ZIsm out, expected;
    ASSERT_TRUE(LoadBmp(out, dir + "/out.bmp"));
    ASSERT_TRUE(LoadBmp(expected, input));
    ASSERT_TRUE(PreparePicture(expected, 0, 768));
    EXPECT_EQ(out.Width(), 256);
    EXPECT_EQ(out.Height, 162);
    EXPECT_EQ(std::memcmp(out.DataBlock->Data + 40, expected.DataBlock->Data + 40, size_t(162) * out.RowBytes), 0);
}

TEST_F(RenderTool, ExitStatuses) {
    EXPECT_EQ(Run("--help >/dev/null"), 0);
    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(Run("frobnicate"), 2);
    EXPECT_EQ(Run("scale " + input + " " + dir + "/o.bmp 10"), 2);
    EXPECT_EQ(Run("scale " + input + " " + dir + "/o.bmp 10 x"), 2);
    EXPECT_EQ(Run("prepare " + input + " " + dir + "/o.bmp --screen 1024x768"), 2);
    EXPECT_EQ(Run("prepare " + input + " " + dir + "/o.bmp --screen 1024x768 --view-size 9"), 2);
    EXPECT_EQ(Run("scale " + dir + "/missing.bmp " + dir + "/o.bmp 10 10"), 1);
    EXPECT_EQ(Run("scale " + input + " /nonexistent/dir/o.bmp 10 10"), 1);
}

}  // namespace
