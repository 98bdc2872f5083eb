// The common decoder's formats on arbitrary bytes: the format is recognised, the header
// read, a picture made as the program makes it, and the pixels written into it; pictures
// of 16 and 32 bits are also written as the 24-bit ones the show asks for. The colour
// description is read (profiles put together from their pieces) and the picture brought
// to sRGB by it, as the program does.
#include <unistd.h>

#include <cstdio>

#include "decode.h"
#include "picture_colour.h"
#include "picture_files.h"

namespace {
void ReadInto(const decoders::Format& format, const decoders::Source& source, int type, const decoders::Info& info) {
    ZIsm picture;
    if (!picture.Create(type, info.Width, info.Height, 0, nullptr, 0, 0, kStoreAny)) return;
    StorageDesc storage;
    GetStorage(picture, storage);
    decoders::Target target;
    if (!decoders::MakeTarget(&storage, picture.BitsOffset, target) || !format.ReadPixels(source, target)) return;
    ColourDescription colour;
    if (format.ReadColour && format.ReadColour(source, colour)) {
        DescribeColour(colour);
        BringToSrgb(picture, colour);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fflush(file);
    decoders::Source source;
    source.Fd = fileno(file);
    source.Size = int64_t(size);
    decoders::Info info;
    const decoders::Format* format = decoders::FormatOf(source);
    if (format && format->ReadHeader(source, info)) {
        ReadInto(*format, source, info.Type, info);
        if (info.Type == ZISM_16BIT_555 || info.Type == ZISM_16BIT_565 || info.Type == ZISM_32BIT)
            ReadInto(*format, source, ZISM_24BIT, info);
    }
    std::fclose(file);
    return 0;
}
