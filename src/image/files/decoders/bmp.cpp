// BMP files: uncompressed rows of every depth up to 32 bits, 4- and 8-bit run-length
// packed rows, and the 12-byte header of the oldest files (3-byte palette entries).
// Rows are written at the depth the picture was made with: the file's own, or 24-bit
// colour expanded from any depth.
#include <algorithm>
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
struct CoreHeader {
    uint32_t Size;
    uint16_t Width, Height, Planes, BitCount;
};
#pragma pack(pop)

// Run-length packings of 8- and 4-bit rows.
constexpr uint32_t BI_RLE8 = 1, BI_RLE4 = 2;

constexpr int kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kOs2HeaderBytes = 64;  // its compression codes 3 and 4 mean other packings

struct Parsed {
    FileHeader File{};
    int Width = 0, Rows = 0, Bits = 0;
    bool TopDown = false;
    uint32_t Compression = BI_RGB;
    uint32_t Masks[3] = {0, 0, 0};  // red, green, blue, for 16 and 32 bits
    int32_t XResolution = 0, YResolution = 0;
    int Type = ZISM_NONE;
    int64_t RowBytes = 0;  // one stored row
    std::vector<WbqPaletteEntry> Palette;
    bool Packed() const { return Compression == BI_RLE8 || Compression == BI_RLE4; }
};

bool Probe(const uint8_t* h, size_t n) { return n >= 2 && h[0] == 'B' && h[1] == 'M'; }

// The header fields of either header kind; false for a header this decoder does not know.
bool ReadInfo(const Source& s, Parsed& p, uint32_t& headerBytes, int& entryBytes) {
    if (!s.ReadAt(kFileHeaderBytes, &headerBytes, 4)) return false;
    if (headerBytes == kCoreHeaderBytes) {
        CoreHeader core;
        if (!s.ReadAt(kFileHeaderBytes, &core, sizeof core)) return false;
        p.Width = core.Width;
        p.Rows = core.Height;
        p.Bits = core.BitCount;
        entryBytes = 3;
        return p.Bits == 1 || p.Bits == 4 || p.Bits == 8 || p.Bits == 24;
    }
    // Shorter headers (16 bytes and up) leave the fields past their end zero.
    if (headerBytes < 16 || headerBytes > s.Size) return false;
    BITMAPINFOHEADER h;
    std::memset(&h, 0, sizeof h);
    if (!s.ReadAt(kFileHeaderBytes, &h, std::min<uint32_t>(headerBytes, kInfoHeaderBytes))) return false;
    if (h.biHeight == INT32_MIN) return false;
    p.Width = h.biWidth;
    p.TopDown = h.biHeight < 0;
    p.Rows = p.TopDown ? -h.biHeight : h.biHeight;
    p.Bits = h.biBitCount;
    p.Compression = h.biCompression;
    p.XResolution = h.biXPelsPerMeter;
    p.YResolution = h.biYPelsPerMeter;
    entryBytes = 4;
    if (headerBytes == kOs2HeaderBytes && p.Compression > BI_RLE4) return false;
    switch (p.Compression) {
        case BI_RGB: return true;
        case BI_RLE8: return p.Bits == 8 && !p.TopDown;
        case BI_RLE4: return p.Bits == 4 && !p.TopDown;
        case BI_BITFIELDS:
            // The masks lie at the end of the 40-byte header, inside a longer one.
            return (p.Bits == 16 || p.Bits == 32) &&
                   s.ReadAt(kFileHeaderBytes + kInfoHeaderBytes, p.Masks, sizeof p.Masks);
        default: return false;
    }
}

bool Parse(const Source& s, Parsed& p) {
    if (!s.ReadAt(0, &p.File, sizeof p.File) || p.File.Type != 0x4D42 || p.File.Size == 0) return false;
    uint32_t headerBytes = 0;
    int entryBytes = 4;
    if (!ReadInfo(s, p, headerBytes, entryBytes)) return false;
    switch (p.Bits) {
        case 1: p.Type = ZISM_1BIT; break;
        case 4: p.Type = ZISM_4BIT_COLOUR; break;
        case 8: p.Type = ZISM_8BIT_COLOUR; break;
        case 16:
            p.Type = p.Compression == BI_RGB || p.Masks[0] == 0x7C00 ? ZISM_16BIT_555 : ZISM_16BIT_565;
            if (p.Compression == BI_RGB) p.Masks[0] = 0x7C00, p.Masks[1] = 0x3E0, p.Masks[2] = 0x1F;
            break;
        case 24: p.Type = ZISM_24BIT; break;
        case 32:
            p.Type = ZISM_32BIT;
            if (p.Compression == BI_RGB) p.Masks[0] = 0xFF0000, p.Masks[1] = 0xFF00, p.Masks[2] = 0xFF;
            break;
        default: return false;
    }
    if (!SaneSize(p.Width, p.Rows)) return false;
    p.RowBytes = ((int64_t(p.Bits) * p.Width + 31) / 32) * 4;
    const int64_t bits = int64_t(p.File.OffBits);
    if (bits >= s.Size) return false;
    // Plain rows must all be in the file; packed ones end where the file does.
    if (!p.Packed() && p.RowBytes * p.Rows > s.Size - bits) return false;

    const int64_t table = kFileHeaderBytes + int64_t(headerBytes) +
                          (headerBytes == kInfoHeaderBytes && p.Compression == BI_BITFIELDS ? 12 : 0);
    uint32_t colours = 0;
    if (p.Bits <= 8) {
        colours = 1u << p.Bits;
        if (entryBytes == 4 && headerBytes >= 36) {
            uint32_t used = 0;
            if (!s.ReadAt(kFileHeaderBytes + 32, &used, 4)) return false;
            if (used > 256) return false;
            if (used) colours = used;
        }
        // Old files often hold fewer entries than their depth allows: those before the rows.
        if (bits > table) colours = uint32_t(std::min<int64_t>(colours, (bits - table) / entryBytes));
    }
    uint8_t entries[256 * 4];
    if (colours && !s.ReadAt(table, entries, size_t(colours) * size_t(entryBytes))) return false;
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* e = entries + i * uint32_t(entryBytes);
        p.Palette.push_back({e[2], e[1], e[0], 0});
    }
    return true;
}

bool ReadHeader(const Source& source, Info& info) {
    Parsed p;
    if (!Parse(source, p)) return false;
    info.Type = p.Type;
    info.Width = p.Width;
    info.Height = p.Rows;
    info.XResolution = p.XResolution;
    info.YResolution = p.YResolution;
    info.Palette = p.Palette;
    return true;
}

// A channel of a 16- or 32-bit pixel, scaled to 0-255.
struct Channel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Maximum = 0;
    explicit Channel(uint32_t mask) : Mask(mask) {
        if (!mask) return;
        while (!((mask >> Shift) & 1)) ++Shift;
        Maximum = mask >> Shift;
    }
    uint8_t Of(uint32_t pixel) const {
        if (!Maximum) return 0;
        return uint8_t(uint64_t((pixel & Mask) >> Shift) * 255 / Maximum);
    }
};

// Writes stored rows into the picture: as they are when the picture has the file's
// depth, else as 24-bit colour.
class RowWriter {
public:
    RowWriter(const Parsed& p, const Target& t)
        : P(p), T(t), Red(p.Masks[0]), Green(p.Masks[1]), Blue(p.Masks[2]) {}
    bool Native() const { return T.BitCount == P.Bits; }
    // File row i: the bottom row first unless the file is stored top-down.
    uint8_t* RowOf(int i) const { return T.Row(P.TopDown ? i : P.Rows - 1 - i); }
    void Put(int i, const uint8_t* stored) const {
        uint8_t* to = RowOf(i);
        if (Native()) {
            std::memcpy(to, stored, size_t(P.RowBytes));
            return;
        }
        for (int x = 0; x < P.Width; ++x, to += 3) {
            switch (P.Bits) {
                case 1: Entry(to, (stored[x >> 3] >> (7 - (x & 7))) & 1); break;
                case 4: Entry(to, (stored[x >> 1] >> ((x & 1) ? 0 : 4)) & 15); break;
                case 8: Entry(to, stored[x]); break;
                case 16: Masked(to, uint32_t(stored[2 * x]) | uint32_t(stored[2 * x + 1]) << 8); break;
                case 24: std::memcpy(to, stored + 3 * x, 3); break;
                case 32: {
                    uint32_t v;
                    std::memcpy(&v, stored + 4 * x, 4);
                    Masked(to, v);
                    break;
                }
            }
        }
    }

private:
    void Entry(uint8_t* to, unsigned index) const {
        if (index < P.Palette.size()) {
            const WbqPaletteEntry& e = P.Palette[index];
            to[0] = e.Blue, to[1] = e.Green, to[2] = e.Red;
        } else {
            to[0] = to[1] = to[2] = 0;
        }
    }
    void Masked(uint8_t* to, uint32_t v) const { to[0] = Blue.Of(v), to[1] = Green.Of(v), to[2] = Red.Of(v); }
    const Parsed& P;
    const Target& T;
    Channel Red, Green, Blue;
};

bool ReadPlain(const Source& source, const Parsed& p, const RowWriter& out) {
    std::vector<uint8_t> row;
    if (!out.Native()) row.resize(size_t(p.RowBytes));
    for (int i = 0; i < p.Rows; ++i) {
        const int64_t at = int64_t(p.File.OffBits) + i * p.RowBytes;
        uint8_t* to = out.Native() ? out.RowOf(i) : row.data();
        if (!source.ReadAt(at, to, size_t(p.RowBytes))) return false;
        if (!out.Native()) out.Put(i, to);
    }
    return true;
}

// Run-length packed rows, bottom row first. Every code is bounded to the picture: runs
// and literal pixels past the end of a row are dropped, a move or line end past the top
// row ends the picture, and pixels the stream never sets keep index 0.
bool ReadPacked(const Source& source, const Parsed& p, const RowWriter& out) {
    // A stream longer than the worst honest packing (two bytes a pixel, a line end a row)
    // holds nothing more for this picture.
    const int64_t most = 2 * (int64_t(p.Width) + 2) * p.Rows + 2;
    std::vector<uint8_t> s(size_t(std::min<int64_t>(source.Size - p.File.OffBits, most)));
    if (!source.ReadAt(p.File.OffBits, s.data(), s.size())) return false;
    std::vector<uint8_t> line(size_t(p.RowBytes), 0);
    for (int i = 0; i < p.Rows; ++i) out.Put(i, line.data());

    const bool four = p.Compression == BI_RLE4;
    int x = 0, y = 0;
    auto set = [&](int value) {
        if (x < p.Width) {
            if (!four) line[size_t(x)] = uint8_t(value);
            else if (x & 1) line[size_t(x >> 1)] = uint8_t((line[size_t(x >> 1)] & 0xF0) | value);
            else line[size_t(x >> 1)] = uint8_t((line[size_t(x >> 1)] & 0x0F) | value << 4);
        }
        if (x < p.Width) ++x;
    };
    // Moves `rows` rows up, writing the current one; false past the top row.
    auto up = [&](int rows) {
        if (rows == 0) return true;
        out.Put(y, line.data());
        std::fill(line.begin(), line.end(), uint8_t(0));
        y += rows;
        return y < p.Rows;
    };
    const size_t n = s.size();
    size_t at = 0;
    bool more = true;
    while (more && at + 2 <= n) {
        const int count = s[at], value = s[at + 1];
        at += 2;
        if (count > 0) {  // a run of one index, or of two alternating ones
            for (int k = 0; k < count && x < p.Width; ++k) set(four ? (k & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        switch (value) {
            case 0:  // end of the row
                more = up(1);
                x = 0;
                break;
            case 1:  // end of the picture
                more = false;
                break;
            case 2:  // move right and up
                if (at + 2 > n) {
                    more = false;
                    break;
                }
                x = std::min(x + s[at], p.Width);
                more = up(s[at + 1]);
                at += 2;
                break;
            default: {  // `value` pixels as they are, padded to a 16-bit boundary
                const size_t bytes = four ? size_t(value + 1) / 2 : size_t(value);
                if (at + bytes > n) {
                    more = false;
                    break;
                }
                for (int k = 0; k < value && x < p.Width; ++k)
                    set(four ? (k & 1 ? s[at + size_t(k / 2)] & 15 : s[at + size_t(k / 2)] >> 4) : s[at + size_t(k)]);
                at += bytes + (bytes & 1);
            }
        }
    }
    if (y < p.Rows) out.Put(y, line.data());
    return true;
}

bool ReadPixels(const Source& source, const Target& t) {
    Parsed p;
    if (!Parse(source, p)) return false;
    if (t.Width != p.Width || t.Height != p.Rows) return false;
    if (t.BitCount != p.Bits && t.BitCount != 24) return false;
    const RowWriter out(p, t);
    return p.Packed() ? ReadPacked(source, p, out) : ReadPlain(source, p, out);
}
}  // namespace

const Format& BmpFormat() {
    static const Format format{"bmp", Probe, ReadHeader, ReadPixels};
    return format;
}

}  // namespace decoders
