// The slide list reader on arbitrary bytes.
#include <string>

#include "list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto slides = ParseList(std::string(reinterpret_cast<const char*>(data), size));
    volatile size_t count = slides.size();
    (void)count;
    return 0;
}
