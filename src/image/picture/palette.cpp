/*
 * Maps picture type codes to bit depths and table sizes, picks a type from a header, and builds
 * standard colour tables and logical palettes. DefaultPalette fills a raw table whose length
 * PaletteSize gives. MakeLogPalette copies such a table, through channel maps if given, into a new
 * palette that the caller's object then owns. DefaultPaletteHandle runs the two one after the
 * other over a local table.
 */
#include "palette.h"

#include <cstring>

namespace {
// The 16 standard colours as red, green, blue.
constexpr uint8_t kSixteen[16][3] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

void Set(RGBQUAD& entry, int red, int green, int blue) {
    entry.rgbRed = uint8_t(red);
    entry.rgbGreen = uint8_t(green);
    entry.rgbBlue = uint8_t(blue);
    entry.rgbReserved = 0;
}

void SetSixteen(RGBQUAD* table, int count) {
    for (int k = 0; k < count; ++k) Set(table[k], kSixteen[k][0], kSixteen[k][1], kSixteen[k][2]);
}
}  // namespace

int BitsPerPixel(int type) {
    static constexpr int bits[] = {1, 24, 4, 8, 4, 8, 16, 16, 32, 48, 16};
    return type >= 0 && type <= 10 ? bits[type] : 0;
}

int PaletteSize(int type) {
    // Types above 8 bits report 256 as well, so a table handed to DefaultPalette for them needs
    // room for 256 entries.
    static constexpr int sizes[] = {2, 256, 16, 256, 16, 256, 256, 256, 256, 256, 256};
    return type >= 0 && type <= 10 ? sizes[type] : 0;
}

int TypeFromHeader(const BITMAPINFOHEADER& header) {
    switch (header.biBitCount) {
        case 1: return ZISM_1BIT;
        // The grey types are not returned here; ClassifyPalette finds them later from the table's
        // entries.
        case 4: return ZISM_4BIT_COLOUR;
        case 8: return ZISM_8BIT_COLOUR;
        case 16: {
            // Compression 0 means no masks and 5-5-5. With another value the first mask is read
            // from behind the 40-byte header, so the caller must have those 4 bytes there.
            if (header.biCompression == 0) return ZISM_16BIT_555;
            uint32_t firstMask;
            std::memcpy(&firstMask, reinterpret_cast<const uint8_t*>(&header) + sizeof header, 4);
            return firstMask != 0x7C00 ? ZISM_16BIT_565 : ZISM_16BIT_555;
        }
        case 24: return ZISM_24BIT;
        case 32: return ZISM_32BIT;
        case 48: return ZISM_48BIT;
        default: return ZISM_NONE;
    }
}

void DefaultPalette(int type, RGBQUAD* table) {
    const int size = PaletteSize(type);
    if (size > 0) std::memset(table, 0, size_t(size) * sizeof(RGBQUAD));
    switch (type) {
        case ZISM_1BIT:
            Set(table[1], 255, 255, 255);
            break;
        case ZISM_4BIT_COLOUR:
            SetSixteen(table, 16);
            break;
        case ZISM_4BIT_GREY:
            for (int k = 0; k < 15; ++k) Set(table[k], 17 * k, 17 * k, 17 * k);
            Set(table[15], 255, 255, 255);
            break;
        case ZISM_8BIT_GREY:
            for (int i = 0; i < 255; ++i) Set(table[i], i, i, i);
            Set(table[255], 255, 255, 255);
            break;
        case ZISM_24BIT: case ZISM_8BIT_COLOUR: case ZISM_16BIT_555: case ZISM_16BIT_565:
        case ZISM_32BIT: case ZISM_48BIT: case ZISM_16BIT_RAW: {
            SetSixteen(table, 16);
            // The six levels are 0, 50, 101, 152, 203 and 254. The cube fills entries 16 to 231; r
            // = 1, g = 2, b = 3 lands at 16 + 36 + 12 + 3 = 67.
            auto level = [](int k) { return k == 0 ? 0 : 51 * k - 1; };
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) Set(table[16 + 36 * r + 6 * g + b], level(r), level(g), level(b));
            // Greys from 0 to 242 fill entries 232 to 254, which leaves 255 for white.
            for (int k = 0; k <= 22; ++k) Set(table[232 + k], 11 * k, 11 * k, 11 * k);
            Set(table[255], 255, 255, 255);
            break;
        }
        default:
            break;
    }
}

bool MakeLogPalette(ZPalette& palette, int count, const uint8_t* maps, const RGBQUAD* table) {
    // Refused input returns before the object is touched, so its old palette stays.
    if (count <= 0 || count > 256 || !table) return false;
    auto made = std::make_unique<ZLogPalette>();
    made->Entries.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& from = table[i];
        ZPaletteEntry& to = made->Entries[size_t(i)];
        to.Red = maps ? maps[from.rgbRed] : from.rgbRed;
        to.Green = maps ? maps[256 + from.rgbGreen] : from.rgbGreen;
        to.Blue = maps ? maps[512 + from.rgbBlue] : from.rgbBlue;
        to.Flags = 0;
    }
    palette.Handle = std::move(made);
    return true;
}

ZPaletteHandle DefaultPaletteHandle(int type) {
    const int size = PaletteSize(type);
    if (size == 0) return nullptr;
    // No size exceeds 256. DefaultPalette zeroes the same number of entries that MakeLogPalette
    // then reads, so the rest may stay unset.
    RGBQUAD table[256];
    DefaultPalette(type, table);
    ZPalette palette;
    if (!MakeLogPalette(palette, size, nullptr, table)) return nullptr;
    return std::move(palette.Handle);
}
