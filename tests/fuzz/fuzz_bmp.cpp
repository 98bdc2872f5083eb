// The BMP reader on arbitrary bytes.
#include <cstdio>

#include "bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    // C requires a reposition between writing and reading one stream; this also returns to the
    // first byte.
    std::rewind(file);
    ZIsm picture;
    // A refused input skips the conversion.
    if (ReadBmp(picture, file, kStoreAny)) picture.MakeTrueColour();
    std::fclose(file);
    return 0;
}
