// One format decoder on arbitrary bytes, without the common decoder's recognition of the
// format: the header read, a picture made as the program makes it, and the pixels written
// into it, then its colour description read and the picture brought to sRGB by it; then,
// for a format with reduced reads, the same at 1/8, 1/4 or 1/2 (by the input's length).
// (HEIF: both of its HEVC decoders, by the input's length too.)
// FUZZ_FORMAT names the format's table entry.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "decode.h"
#ifdef FUZZ_HEVC_ROUTES
#include "heif_hevc.h"
#endif
#include "picture_colour.h"
#include "picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fflush(file);
    // Each input a file of its own times: a decoder that keeps what it found in a file (by
    // its identity, size and times) for the next call on it finds nothing of the last input.
    static long input = 0;
    const timespec times[2] = {{0, UTIME_OMIT}, {++input, 0}};
    futimens(fileno(file), times);
#ifdef FUZZ_HEVC_ROUTES
    // HEVC pictures, whatever their size, through libavcodec first (libde265 after it where
    // libavcodec refuses one), or through libde265 alone, by the input's length.
    decoders::UseAvcodecForHevc(size / 3 % 2 == 0);
#endif
    decoders::Source source;
    source.Fd = fileno(file);
    source.Size = int64_t(size);
    decoders::Info info;
    const decoders::Format& format = FUZZ_FORMAT();
    ZIsm picture;
    if (format.ReadHeader(source, info) && picture.Create(info.Type, info.Width, info.Height, 0, nullptr, 0, 0, kStoreAny)) {
        StorageDesc storage;
        GetStorage(picture, storage);
        decoders::Target target;
        ColourDescription colour;
        if (decoders::MakeTarget(&storage, picture.BitsOffset, target) && format.ReadPixels(source, target) &&
            format.ReadColour && format.ReadColour(source, colour))
            BringToSrgb(picture, colour);
    }
    const int scale = 1 << (size % 3);
    if (format.ReadHeaderScaled && format.ReadHeaderScaled(source, info, scale) &&
        picture.Create(info.Type, info.Width, info.Height, 0, nullptr, 0, 0, kStoreAny)) {
        StorageDesc storage;
        GetStorage(picture, storage);
        decoders::Target target;
        if (decoders::MakeTarget(&storage, picture.BitsOffset, target)) format.ReadPixelsScaled(source, target, scale);
    }
    std::fclose(file);
    return 0;
}
