// The mask reader on arbitrary bytes.
#include <cstdio>

#include "picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    // The writes leave the position after the last byte, and a stream must be repositioned between
    // writing and reading.
    std::rewind(file);
    ZIsm picture;
    ReadMask(picture, file);
    std::fclose(file);
    return 0;
}
