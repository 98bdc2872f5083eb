// What the reader's tests share: a read through the test plug-in that sleeps while its
// picture is held, waiting for the reads in flight to end, and a picture's pixels.
#pragma once

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "show/show_fixture.h"

namespace reader_test {

// The slide's picture through the test plug-in that sleeps while the picture is held. The
// plug-in stays loaded between reads (each read binds and releases it).
inline bool SlowRead(ZJpegIsm& picture, const std::string& path, const SlideReadParams& params, ZSize& fileSize,
                     std::unique_ptr<ZIsm>* motionSource) {
    static void* const kept = dlopen((ExecutableFolder() + "wbqslow32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    (void)kept;
    if (!LoadWithDecoder(picture, path, "wbqslow32.so")) return false;
    fileSize = {picture.Width(), picture.Height};
    if (motionSource) motionSource->reset();
    PreparePicture(picture, params.ViewSize, params.ScreenHeight, fileSize);
    return true;
}

// Far longer than a read of these small pictures takes on a loaded machine.
inline constexpr std::chrono::seconds kLongWait{30};

inline void WaitForIdleReads() {
    const auto until = std::chrono::steady_clock::now() + kLongWait;
    while (SlideReadsRunning() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The picture's size and the significant bytes of its rows (not the padding after them).
inline std::vector<uint8_t> PixelsOf(const ZIsm& picture) {
    std::vector<uint8_t> bytes = {uint8_t(picture.ImageType), uint8_t(picture.Width()), uint8_t(picture.Height)};
    const int used = picture.Width() * 3;
    for (int y = 0; y < picture.Height; ++y) {
        const uint8_t* row = picture.DataBlock->Data + picture.BitsOffset + int64_t(y) * picture.RowBytes;
        bytes.insert(bytes.end(), row, row + used);
    }
    return bytes;
}

}  // namespace reader_test
