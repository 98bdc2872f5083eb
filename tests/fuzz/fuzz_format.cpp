// One format decoder on arbitrary bytes, without the common decoder's recognition of the
// format: the header read, a picture made as the program makes it, and the pixels written
// into it, then its colour description read and the picture brought to sRGB by it.
// FUZZ_FORMAT names the format's table entry.
#include <unistd.h>

#include <cstdio>

#include "decode.h"
#include "picture_colour.h"
#include "picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fflush(file);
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
    std::fclose(file);
    return 0;
}
