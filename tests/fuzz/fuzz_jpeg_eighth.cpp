// The 1/8 JPEG decoder on any bytes: no read outside the data, and where it takes a file,
// the very pixels libjpeg-turbo decodes of it at 1/8 (unless the library refuses it).
// The last byte chooses how many pieces the entropy data is cut into.
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "jpeg_eighth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int pieces = 1 + data[size - 1] % 9;
    --size;
    static tjhandle tj = tjInitDecompress();
    int width = 0, height = 0, sub = 0, colour = 0;
    if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &width, &height, &sub, &colour) != 0)
        return 0;
    if (int64_t(width) * height > (int64_t(1) << 24)) return 0;
    const bool ycc = colour == TJCS_YCbCr;
    decoders::EighthPicture got;
    if (!decoders::DecodeEighth(data, size, ycc, got, pieces)) return 0;
    const bool grey = got.Channels == 1;
    std::vector<uint8_t> want(got.Pixels.size());
    if (tjDecompress2(tj, data, static_cast<unsigned long>(size), want.data(), got.Width, 0, got.Height,
                      grey ? TJPF_GRAY : TJPF_BGR, 0) != 0 &&
        tjGetErrorCode(tj) == TJERR_FATAL)
        return 0;
    if (want != got.Pixels) std::abort();
    return 0;
}
