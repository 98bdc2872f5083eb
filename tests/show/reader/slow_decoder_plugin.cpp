// A decoder plug-in for tests that takes its time: it reads BMP files, but while a file
// named like the picture with ".hold" after it exists, it sleeps before giving the pixels.
// A test holds a read for as long as it likes and lets it go by removing that file.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "plugin_support.h"

using namespace decoders;

namespace {
std::string PathOf(int32_t fd) {
    char link[64], path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", int(fd));
    const ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

void SleepWhileHeld(const std::string& path) {
    struct stat info {};
    while (stat((path + ".hold").c_str(), &info) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
}  // namespace

extern "C" {

WBQ_EXPORT int32_t wbqReadHeader(int32_t fd, WbqHeader* header, int32_t) {
    const Source source = SourceOfFd(fd);
    Info info;
    if (!header || source.Fd < 0 || !BmpFormat().ReadHeader(source, info)) return 0;
    header->Type = int16_t(info.Type);
    header->Width = int16_t(info.Width);
    header->Height = int16_t(info.Height);
    header->Palette = nullptr;
    return 1;
}

WBQ_EXPORT int32_t wbqReadDIBImg(int32_t fd, const StorageDesc* storage, int32_t bitsOffset) {
    SleepWhileHeld(PathOf(fd));
    Target target;
    const Source source = SourceOfFd(fd);
    if (source.Fd < 0 || !MakeTarget(storage, bitsOffset, target)) return 0;
    return BmpFormat().ReadPixels(source, target) ? 1 : 0;
}

WBQ_EXPORT int32_t wbqSetWaitingCallback(WbqWaitingCallback) { return 0; }
}
