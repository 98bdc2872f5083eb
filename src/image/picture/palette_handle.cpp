// Colour tables to and from logical palettes.
#include <algorithm>

#include "zism.h"

namespace {
int ColourCount(const ZIsm& image) {
    if (!image.Header) return 0;
    int count = int(std::min<uint32_t>(image.Header->biClrUsed, 256));
    // A count of 0 at 8 bits and below stands for the full table. Deeper pictures keep 0, and
    // MakePaletteHandle then returns null for them.
    if (count == 0 && image.BitCount() <= 8) count = PaletteSize(image.ImageType);
    return count;
}
}  // namespace

ZPaletteHandle ZIsm::MakePaletteHandle() const {
    ZPalette palette;
    if (!Palette || !MakeLogPalette(palette, ColourCount(*this), nullptr, Palette)) return nullptr;
    return std::move(palette.Handle);
}

bool ZIsm::SetPaletteFromHandle(ZPaletteHandle& handle, bool deleteIt) {
    const int entries = handle ? int(handle->Entries.size()) : 0;
    const int count = std::min(entries, ColourCount(*this));
    if (count > 0 && Palette) {
        for (int i = 0; i < count; ++i) {
            const ZPaletteEntry& e = handle->Entries[size_t(i)];
            Palette[i] = RGBQUAD{e.Blue, e.Green, e.Red, 0};
        }
        // The data block has its own copy of the table, and new entries can turn a colour picture
        // grey or back.
        WriteHeader();
        ClassifyPalette();
    }
    // Frees the caller's palette even when nothing was copied.
    if (deleteIt) handle.reset();
    return count > 0 && Palette;
}
