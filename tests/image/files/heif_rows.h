// The 24-bit rows the HEIF decoder delivers for a file, for the tests of our decoders for
// libheif against libheif's own.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode.h"

// The file's rows as the HEIF decoder writes them into a bottom-up 24-bit target (rows of
// four-byte multiples), or none when its header does not read.
inline std::vector<uint8_t> HeifDecoderRows(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st {};
    EXPECT_EQ(fstat(fd, &st), 0);
    const decoders::Source source{fd, int64_t(st.st_size)};
    decoders::Info info;
    std::vector<uint8_t> rows;
    if (decoders::HeifFormat().ReadHeader(source, info)) {
        const int64_t rowBytes = (int64_t(info.Width) * 3 + 3) / 4 * 4;
        rows.assign(size_t(rowBytes * info.Height), 0);
        const decoders::Target target{rows.data(), info.Width, info.Height, 24, rowBytes, true};
        EXPECT_TRUE(decoders::HeifFormat().ReadPixels(source, target));
    }
    close(fd);
    return rows;
}
