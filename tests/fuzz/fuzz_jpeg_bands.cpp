// The banded JPEG decoder at 1/2 and 1/4 on any bytes: no read outside the data, and where
// it takes a file, the very pixels libjpeg-turbo decodes of it at that scale. The last byte
// chooses the scale, how many bands and how many pieces of the walk.
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jpeg_bands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t choice = data[size - 1];
    const int scale = choice & 1 ? 4 : 2, bands = 2 + (choice >> 1) % 7, pieces = 1 + (choice >> 4);
    --size;
    static tjhandle tj = tjInitDecompress();
    int width = 0, height = 0, sub = 0, colour = 0;
    if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &width, &height, &sub, &colour) != 0)
        return 0;
    if (int64_t(width) * height > (int64_t(1) << 24)) return 0;
    const bool ycc = colour == TJCS_YCbCr, grey = colour == TJCS_GRAY;
    const int w = (width * scale + 7) / 8, h = (height * scale + 7) / 8, channels = grey ? 1 : 3;
    std::vector<uint8_t> got(size_t(w) * size_t(h) * size_t(channels));
    const bool decoded = decoders::DecodeScaledInBands(
        data, size, scale, ycc, !grey, bands,
        [&](const uint8_t* rows, int first, int count, int64_t stride) {
            if (first < 0 || count < 0 || first + count > h || stride != int64_t(w) * channels) std::abort();
            std::memcpy(got.data() + size_t(first) * size_t(stride), rows, size_t(count) * size_t(stride));
        },
        pieces);
    if (!decoded) return 0;
    std::vector<uint8_t> want(got.size());
    if (tjDecompress2(tj, data, static_cast<unsigned long>(size), want.data(), w, 0, h, grey ? TJPF_GRAY : TJPF_BGR, 0) !=
            0 &&
        tjGetErrorCode(tj) == TJERR_FATAL)
        return 0;
    if (want != got) std::abort();
    return 0;
}
