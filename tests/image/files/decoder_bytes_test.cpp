// The decoders' file bytes: moved whole, and their buffers given back for the next read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "decode.h"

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

}  // namespace
