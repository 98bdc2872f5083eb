// Logical palettes: a small owned list of red, green, blue entries that a display palette
// or a colour table is made from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap_types.h"

struct ZPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Flags = 0;
    bool operator==(const ZPaletteEntry&) const = default;
};

struct ZLogPalette {
    uint16_t Version = 0x300;
    std::vector<ZPaletteEntry> Entries;
};

using ZPaletteHandle = std::unique_ptr<ZLogPalette>;

// A palette object: holds one logical palette at a time.
struct ZPalette {
    ZPaletteHandle Handle;
};

// The colour-table entry count and bits of a type; 0 for codes outside 0-10.
int BitsPerPixel(int type);
int PaletteSize(int type);
int TypeFromHeader(const BITMAPINFOHEADER& header);
// Zeroes PaletteSize(type) entries of the table, then writes the type's standard colours.
void DefaultPalette(int type, RGBQUAD* table);
// Builds a palette of `count` entries from the table, through the channel maps when given
// (768 bytes: red, green, blue maps indexed by level); replaces the object's palette.
bool MakeLogPalette(ZPalette& palette, int count, const uint8_t* maps, const RGBQUAD* table);
ZPaletteHandle DefaultPaletteHandle(int type);
