// Spans as 8-bit levels and as blue, green, red triples, converted from and to the
// picture's own packed format. Colour is never quantised: writing colour into a palette
// picture, or levels into a colour-table picture, is refused.
#include <cstring>

#include "span_buffer.h"
#include "zism.h"

namespace {
using PackedRead = bool (ZIsm::*)(int, int, int, void*) const;
using PackedWrite = bool (ZIsm::*)(int, int, int, const void*);

// Built at compile time. 16 of 31 becomes 255 * 16 / 31 = 131, and the maximum becomes exactly
// 255. In the 5-bit table the entries above 31 stay 0 and are not reached, as the lookups mask
// with 31.
constexpr auto MakeExpand(int maximum) {
    struct Table {
        uint8_t Values[64];
    } table{};
    for (int v = 0; v <= maximum; ++v) table.Values[v] = uint8_t(255 * v / maximum);
    return table;
}
constexpr auto kFrom5 = MakeExpand(31);
constexpr auto kFrom6 = MakeExpand(63);

inline void PutColour(uint8_t* out, const RGBQUAD& entry) {
    out[0] = entry.rgbBlue;
    out[1] = entry.rgbGreen;
    out[2] = entry.rgbRed;
}

// a, b and c go to `read` untouched, as x0, x1, y for a span or x, y0, y1 for a column, so one
// routine serves both; n is the pixel count of that run.
bool ReadGrey(const ZIsm& image, PackedRead read, int a, int b, int c, int64_t n, uint8_t* levels) {
    const int bits = image.BitCount();
    if (bits == 8) return (image.*read)(a, b, c, levels);
    if (bits != 1 && bits != 4) return false;
    SpanBuffer packed(PackedRowBytes(bits, n));
    if (!packed.Data || !(image.*read)(a, b, c, packed.Data)) return false;
    const uint8_t* p = packed.Data;
    if (bits == 1) {
        // Entry 0 tells which bit value is white. If its red is not 0, the bits are inverted
        // first: 0x80 becomes 0x7F, level 0 for the first pixel and 255 for the next seven.
        const uint8_t flip = image.Palette[0].rgbRed != 0 ? 0xFF : 0x00;
        for (int64_t i = 0; i < n; ++i) levels[i] = ((p[i >> 3] ^ flip) >> (7 - (i & 7))) & 1 ? 255 : 0;
    } else {
        // The first pixel sits in the high half of the byte; times 17 maps 0-15 onto 0-255, so 10
        // becomes 170.
        for (int64_t i = 0; i < n; ++i) levels[i] = uint8_t(17 * ((p[i >> 1] >> ((i & 1) ? 0 : 4)) & 0x0F));
    }
    return true;
}

bool ReadRGB(const ZIsm& image, PackedRead read, int a, int b, int c, int64_t n, uint8_t* out) {
    const int type = image.ImageType;
    // Already blue, green, red bytes, so no intermediate is needed.
    if (type == ZISM_24BIT) return (image.*read)(a, b, c, out);
    // Raw 16-bit words and the empty type are refused, as the switch has no conversion for them.
    if (type < 0 || type > ZISM_48BIT) return false;
    SpanBuffer packed(PackedRowBytes(BitsPerPixel(type), n));
    if (!packed.Data || !(image.*read)(a, b, c, packed.Data)) return false;
    const uint8_t* p = packed.Data;
    const RGBQUAD* table = image.Palette;
    switch (type) {
        case ZISM_1BIT:
            for (int64_t i = 0; i < n; ++i, out += 3) PutColour(out, table[(p[i >> 3] >> (7 - (i & 7))) & 1]);
            break;
        case ZISM_4BIT_COLOUR: case ZISM_4BIT_GREY:
            for (int64_t i = 0; i < n; ++i, out += 3) PutColour(out, table[(p[i >> 1] >> ((i & 1) ? 0 : 4)) & 0x0F]);
            break;
        case ZISM_8BIT_COLOUR:
            for (int64_t i = 0; i < n; ++i, out += 3) PutColour(out, table[p[i]]);
            break;
        case ZISM_8BIT_GREY:
            // No lookup is needed: ClassifyPalette gives this type only when entry k is grey level
            // k.
            for (int64_t i = 0; i < n; ++i, out += 3) out[0] = out[1] = out[2] = p[i];
            break;
        case ZISM_16BIT_555:
            for (int64_t i = 0; i < n; ++i, out += 3) {
                // Low byte first; 0x7C00 splits into 0, 0, 31 and comes out as pure red, 0, 0,
                // 255.
                const unsigned w = p[2 * i] | (p[2 * i + 1] << 8);
                out[0] = kFrom5.Values[w & 31];
                out[1] = kFrom5.Values[(w >> 5) & 31];
                out[2] = kFrom5.Values[(w >> 10) & 31];
            }
            break;
        case ZISM_16BIT_565:
            for (int64_t i = 0; i < n; ++i, out += 3) {
                const unsigned w = p[2 * i] | (p[2 * i + 1] << 8);
                out[0] = kFrom5.Values[w & 31];
                out[1] = kFrom6.Values[(w >> 5) & 63];
                out[2] = kFrom5.Values[(w >> 11) & 31];
            }
            break;
        case ZISM_32BIT:
            for (int64_t i = 0; i < n; ++i, out += 3, p += 4) {
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
            }
            break;
        case ZISM_48BIT:
            for (int64_t i = 0; i < n; ++i, out += 3, p += 6) {
                out[0] = p[0];
                out[1] = p[2];
                out[2] = p[4];
            }
            break;
    }
    return true;
}

bool WriteRGB(ZIsm& image, PackedWrite write, int a, int b, int c, int64_t n, const uint8_t* in) {
    const int type = image.ImageType;
    if (type == ZISM_24BIT) return (image.*write)(a, b, c, in);
    // The order of the type codes matters here: 24-bit is handled above, and the other codes below
    // 8-bit grey are the 1-bit, 4-bit and 8-bit colour-table ones.
    if (type < ZISM_8BIT_GREY || type > ZISM_48BIT) return false;
    SpanBuffer packed(PackedRowBytes(BitsPerPixel(type), n));
    if (!packed.Data) return false;
    uint8_t* p = packed.Data;
    switch (type) {
        case ZISM_8BIT_GREY:
            // The weights add up to 255, so the sum is at most 65025, within Div255's exact range,
            // and white stays 255.
            for (int64_t i = 0; i < n; ++i, in += 3) p[i] = uint8_t(Div255(77u * in[2] + 150u * in[1] + 28u * in[0]));
            break;
        case ZISM_16BIT_555:
            for (int64_t i = 0; i < n; ++i, in += 3) {
                // Rounds down: level 128 gives 128 * 31 / 255 = 15 and 255 gives 31. No field
                // outgrows its bits, so the shifted parts do not overlap.
                const unsigned w = (Div255(in[2] * 31u) << 10) | (Div255(in[1] * 31u) << 5) | Div255(in[0] * 31u);
                p[2 * i] = uint8_t(w);
                p[2 * i + 1] = uint8_t(w >> 8);
            }
            break;
        case ZISM_16BIT_565:
            for (int64_t i = 0; i < n; ++i, in += 3) {
                const unsigned w = (Div255(in[2] * 31u) << 11) | (Div255(in[1] * 63u) << 5) | Div255(in[0] * 31u);
                p[2 * i] = uint8_t(w);
                p[2 * i + 1] = uint8_t(w >> 8);
            }
            break;
        case ZISM_32BIT:
            for (int64_t i = 0; i < n; ++i, in += 3, p += 4) {
                p[0] = in[0];
                p[1] = in[1];
                p[2] = in[2];
                p[3] = 0;
            }
            break;
        case ZISM_48BIT:
            for (int64_t i = 0; i < n; ++i, in += 3, p += 6) {
                // The level fills both bytes of its channel, 128 becoming 0x8080, so ReadRGB gets
                // the same level back.
                p[0] = p[1] = in[0];
                p[2] = p[3] = in[1];
                p[4] = p[5] = in[2];
            }
            break;
    }
    // For converted types nothing reaches the picture before this point; a refused type or failed
    // allocation leaves it unchanged.
    return (image.*write)(a, b, c, packed.Data);
}

bool WriteGrey(ZIsm& image, PackedWrite write, int a, int b, int c, int64_t n, const uint8_t* levels) {
    const int type = image.ImageType;
    if (type == ZISM_8BIT_GREY) return (image.*write)(a, b, c, levels);
    if (type != ZISM_1BIT && type != ZISM_4BIT_GREY) return false;
    SpanBuffer packed(PackedRowBytes(BitsPerPixel(type), n));
    if (!packed.Data) return false;
    uint8_t* p = packed.Data;
    // The loops below only set bits with |=, so the row must start at zero.
    std::memset(p, 0, size_t(PackedRowBytes(BitsPerPixel(type), n)));
    if (type == ZISM_1BIT) {
        // Entry 0 is black when its red component is 0, white otherwise.
        const bool zeroIsWhite = image.Palette[0].rgbRed != 0;
        for (int64_t i = 0; i < n; ++i) {
            // Levels from 128 up count as white. With entry 0 white, level 200 leaves the bit at 0
            // and level 100 sets it.
            const bool bit = zeroIsWhite ? levels[i] < 128 : levels[i] >= 128;
            if (bit) p[i >> 3] |= uint8_t(0x80 >> (i & 7));
        }
    } else {
        // Rounds down to 16 levels: 100 / 17 is 5, which ReadGrey returns as 85.
        for (int64_t i = 0; i < n; ++i) p[i >> 1] |= uint8_t((levels[i] / 17) << ((i & 1) ? 0 : 4));
    }
    return (image.*write)(a, b, c, p);
}
}  // namespace

bool ZIsm::ReadSpanGrey(int x0, int x1, int y, uint8_t* levels) const {
    // x1 is inclusive, hence the + 1; the count is worked out in 64 bits so that extreme
    // coordinates do not overflow. `levels` needs one byte per pixel.
    return ReadGrey(*this, &ZIsm::ReadSpan, x0, x1, y, int64_t(x1) - x0 + 1, levels);
}
bool ZIsm::ReadSpanRGB(int x0, int x1, int y, uint8_t* colours) const {
    return ReadRGB(*this, &ZIsm::ReadSpan, x0, x1, y, int64_t(x1) - x0 + 1, colours);
}
bool ZIsm::WriteSpanRGB(int x0, int x1, int y, const uint8_t* colours) {
    return WriteRGB(*this, &ZIsm::WriteSpan, x0, x1, y, int64_t(x1) - x0 + 1, colours);
}
bool ZIsm::WriteSpanGrey(int x0, int x1, int y, const uint8_t* levels) {
    return WriteGrey(*this, &ZIsm::WriteSpan, x0, x1, y, int64_t(x1) - x0 + 1, levels);
}
bool ZIsm::ReadColumnGrey(int x, int y0, int y1, uint8_t* levels) const {
    return ReadGrey(*this, &ZIsm::ReadColumn, x, y0, y1, int64_t(y1) - y0 + 1, levels);
}
bool ZIsm::ReadColumnRGB(int x, int y0, int y1, uint8_t* colours) const {
    // The column is gathered from y0 down to y1, three bytes per pixel, through ReadColumn, so
    // wrapping applies as it does for rows.
    return ReadRGB(*this, &ZIsm::ReadColumn, x, y0, y1, int64_t(y1) - y0 + 1, colours);
}
bool ZIsm::WriteColumnRGB(int x, int y0, int y1, const uint8_t* colours) {
    return WriteRGB(*this, &ZIsm::WriteColumn, x, y0, y1, int64_t(y1) - y0 + 1, colours);
}
bool ZIsm::WriteColumnGrey(int x, int y0, int y1, const uint8_t* levels) {
    return WriteGrey(*this, &ZIsm::WriteColumn, x, y0, y1, int64_t(y1) - y0 + 1, levels);
}
