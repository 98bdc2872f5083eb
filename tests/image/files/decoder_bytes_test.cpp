// The decoders' file bytes: moved whole, and their buffers given back for the next read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode.h"
#include "parallel_rows.h"

namespace {

decoders::Bytes ReadText(const std::string& text) {
    char path[] = "/tmp/bytestestXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    unlink(path);
    const decoders::Source source{fd, int64_t(text.size())};
    decoders::Bytes bytes = source.ReadAll();
    close(fd);
    return bytes;
}

std::string Text(const decoders::Bytes& bytes) { return bytes.empty() ? "" : std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

TEST(DecoderBytesTest, MoveAssignmentTakesTheBytesAndGivesTheOldBufferBack) {
    decoders::Bytes kept = ReadText(std::string(5000, 'a'));
    const uint8_t* oldBuffer = kept.data();
    decoders::Bytes other = ReadText("second file");
    kept = std::move(other);
    EXPECT_EQ(Text(kept), "second file");
    EXPECT_TRUE(other.empty());
    kept = std::move(kept);  // onto itself: unchanged
    EXPECT_EQ(Text(kept), "second file");
    // The replaced 5000 bytes wait for the next read of this thread.
    decoders::Bytes next = ReadText(std::string(4000, 'b'));
    EXPECT_EQ(next.data(), oldBuffer);
    EXPECT_EQ(Text(next), std::string(4000, 'b'));
    decoders::Bytes moved(std::move(next));
    EXPECT_EQ(moved.size(), 4000u);
    EXPECT_TRUE(next.empty());
}

// A large read is made in parts side by side: each part lands where it belongs, the last
// one short, whatever the bands; a file that ends before the bytes asked for gives none.
TEST(DecoderBytesTest, LargeReadsInPartsGiveTheFileBytesOrNone) {
    std::string text(5 * 1048576 + 777, '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char((i * 2654435761u) >> 13);
    char path[] = "/tmp/bytestestXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    unlink(path);
    const decoders::Source source{fd, int64_t(text.size())};
    for (int bands : {0, 1, 2, 3, 7}) {
        ForceParallelBands(bands);
        EXPECT_EQ(Text(source.ReadAll()), text) << bands << " bands";
        const int64_t offset = 1048576 + 13, length = 4 * 1048576 + 5;
        EXPECT_EQ(Text(source.ReadRange(offset, length)), text.substr(size_t(offset), size_t(length))) << bands << " bands";
        // The size taken before the file was cut short: the last part finds no bytes.
        const decoders::Source longer{fd, int64_t(text.size()) + 1};
        EXPECT_TRUE(longer.ReadAll().empty()) << bands << " bands";
    }
    ForceParallelBands(0);
    close(fd);
}

}  // namespace
