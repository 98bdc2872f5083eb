// Whether a file is a picture, by its content, as the common decoder tells formats.
#include <dlfcn.h>

#include <mutex>

#include "picture_files.h"

bool IsPictureByContent(const std::string& path) {
    static AllReadDecoderNameFn name = nullptr;
    static std::once_flag bound;
    std::call_once(bound, [] {
        // Kept for the process: the question comes once per file of a folder.
        if (void* all = LoadDecoderLibrary("wbqall32.so"))
            name = reinterpret_cast<AllReadDecoderNameFn>(dlsym(all, "AllReadDecoderName"));
    });
    return name && name(path.c_str()) != nullptr;
}
