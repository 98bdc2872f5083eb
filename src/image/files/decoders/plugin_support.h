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

// The common decoder reads through the format table entries of the per-format plug-ins
// (wbqFormatEntry); this stamp of the table's layout keeps it from a plug-in of a build
// whose table differs. Change the number when a member changes meaning.
constexpr uint32_t kFormatEntryLayout =
    uint32_t(1 + 8 * (sizeof(Format) + 256 * (sizeof(Info) + 256 * (sizeof(Source) + 256 * sizeof(Target)))));
// A per-format plug-in's table entry for a common decoder of the layout given; none for
// another layout.
using FormatEntryFn = const void* (*)(uint32_t layout);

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

// Fills the program's colour record; false when it is too small to be ours.
inline bool FillColour(const ColourDescription& colour, WbqColour* out) {
    if (!out || out->Size < sizeof(WbqColour)) return false;
    std::memset(reinterpret_cast<uint8_t*>(out) + sizeof out->Size, 0, sizeof(WbqColour) - sizeof out->Size);
    switch (colour.Kind) {
        case ColourKind::None: out->Kind = WBQ_COLOUR_NONE; return true;
        case ColourKind::Profile:
            out->Profile = static_cast<uint8_t*>(std::malloc(colour.Profile.size()));
            if (!out->Profile) return true;  // shown as sRGB
            std::memcpy(out->Profile, colour.Profile.data(), colour.Profile.size());
            out->ProfileBytes = uint32_t(colour.Profile.size());
            out->Kind = WBQ_COLOUR_PROFILE;
            return true;
        case ColourKind::Coded:
            out->Kind = WBQ_COLOUR_CODED;
            out->Primaries = uint16_t(colour.Primaries), out->Transfer = uint16_t(colour.Transfer);
            return true;
        case ColourKind::Chromaticities:
            out->Kind = WBQ_COLOUR_CHROMATICITIES;
            std::memcpy(out->White, colour.White, sizeof out->White);
            std::memcpy(out->Red, colour.Red, sizeof out->Red);
            std::memcpy(out->Green, colour.Green, sizeof out->Green);
            std::memcpy(out->Blue, colour.Blue, sizeof out->Blue);
            out->Gamma = colour.Gamma;
            return true;
        case ColourKind::AdobeRgb: out->Kind = WBQ_COLOUR_ADOBE_RGB; return true;
    }
    return true;
}

}  // namespace decoders
