// BMP files of every uncompressed depth up to 32 bits, rows read straight into the
// picture.
#include <cstring>
#include <vector>

#include "decode.h"

namespace decoders {
namespace {

#pragma pack(push, 1)
struct FileHeader {
    uint16_t Type;
    uint32_t Size;
    uint32_t Reserved;
    uint32_t OffBits;
};
#pragma pack(pop)

struct Parsed {
    FileHeader File;
    BITMAPINFOHEADER Header;
    int Type = ZISM_NONE;
    int64_t RowBytes = 0;
    std::vector<WbqPaletteEntry> Palette;
};

bool Probe(const uint8_t* h, size_t n) { return n >= 2 && h[0] == 'B' && h[1] == 'M'; }

bool Parse(const Source& s, Parsed& p) {
    if (!s.ReadAt(0, &p.File, sizeof p.File) || p.File.Type != 0x4D42 || p.File.Size == 0) return false;
    if (!s.ReadAt(14, &p.Header, sizeof p.Header) || p.Header.biSize < 40 || p.Header.biSize > s.Size) return false;
    const BITMAPINFOHEADER& h = p.Header;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
    uint32_t masks[3] = {0, 0, 0};
    int64_t at = 14 + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        if (!s.ReadAt(at, masks, sizeof masks)) return false;
        at += 12;
    }
    switch (h.biBitCount) {
        case 1: p.Type = ZISM_1BIT; break;
        case 4: p.Type = ZISM_4BIT_COLOUR; break;
        case 8: p.Type = ZISM_8BIT_COLOUR; break;
        case 16: p.Type = h.biCompression == BI_RGB || masks[0] == 0x7C00 ? ZISM_16BIT_555 : ZISM_16BIT_565; break;
        case 24: p.Type = ZISM_24BIT; break;
        case 32: p.Type = ZISM_32BIT; break;
        default: return false;
    }
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (!SaneSize(h.biWidth, rows)) return false;
    p.RowBytes = ((int64_t(h.biBitCount) * h.biWidth + 31) / 32) * 4;
    if (int64_t(p.File.OffBits) > s.Size || p.RowBytes * rows > s.Size - int64_t(p.File.OffBits)) return false;
    uint32_t colours = h.biClrUsed;
    if (h.biBitCount <= 8 && colours == 0) colours = 1u << h.biBitCount;
    if (h.biBitCount > 8) colours = 0;
    if (colours > 256) return false;
    RGBQUAD table[256];
    if (colours && !s.ReadAt(at, table, colours * 4)) return false;
    for (uint32_t i = 0; i < colours; ++i) p.Palette.push_back({table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
    return true;
}

bool ReadHeader(const Source& source, Info& info) {
    Parsed p;
    if (!Parse(source, p)) return false;
    info.Type = p.Type;
    info.Width = p.Header.biWidth;
    info.Height = p.Header.biHeight < 0 ? -p.Header.biHeight : p.Header.biHeight;
    info.XResolution = p.Header.biXPelsPerMeter;
    info.YResolution = p.Header.biYPelsPerMeter;
    info.Palette = p.Palette;
    return true;
}

bool ReadPixels(const Source& source, const Target& t) {
    Parsed p;
    if (!Parse(source, p)) return false;
    const int rows = p.Header.biHeight < 0 ? -p.Header.biHeight : p.Header.biHeight;
    if (t.Width != p.Header.biWidth || t.Height != rows || t.BitCount != p.Header.biBitCount || t.RowBytes != p.RowBytes)
        return false;
    const bool fileTopDown = p.Header.biHeight < 0;
    for (int i = 0; i < rows; ++i) {
        const int y = fileTopDown ? i : rows - 1 - i;  // file row i is picture row y
        if (!source.ReadAt(int64_t(p.File.OffBits) + i * p.RowBytes, t.Row(y), size_t(p.RowBytes))) return false;
    }
    return true;
}
}  // namespace

const Format& BmpFormat() {
    static const Format format{"bmp", Probe, ReadHeader, ReadPixels};
    return format;
}

}  // namespace decoders
