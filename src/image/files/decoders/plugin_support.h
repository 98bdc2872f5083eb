// Shared by the plug-in entry points: files, palettes and header records.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "decode.h"
#include "regular_file.h"

namespace decoders {

inline Source SourceOfFd(int fd) {
    Source s;
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) s.Fd = fd, s.Size = int64_t(info.st_size);
    return s;
}

// An open regular file, closed at the end of the call; -1 for anything else.
struct OpenFile {
    explicit OpenFile(const char* path) : Fd(OpenRegularFile(path)) {}
    ~OpenFile() {
        if (Fd >= 0) close(Fd);
    }
    int Fd;
};

// The palette a picture is delivered with: its own, or the grey ramp of a grey picture.
inline WbqPalette* MakePalette(const Info& info) {
    std::vector<WbqPaletteEntry> entries = info.Palette;
    if (entries.empty() && info.Type == ZISM_8BIT_GREY)
        for (int i = 0; i < 256; ++i) entries.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    if (entries.empty()) return nullptr;
    auto* palette = static_cast<WbqPalette*>(std::calloc(1, sizeof(WbqPalette)));
    if (!palette) return nullptr;
    palette->Version = 0x300;
    palette->Count = uint16_t(entries.size() > 256 ? 256 : entries.size());
    std::memcpy(palette->Entries, entries.data(), palette->Count * sizeof(WbqPaletteEntry));
    return palette;
}

}  // namespace decoders
