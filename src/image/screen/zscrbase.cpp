/*
 * Clips a picture to a window and hands it over as packed bitmaps, a few rows at a time. Init must
 * run first: it sizes the working buffers from the screen width and loads the display's palette
 * and inverse map. Present then reads each row into RowBuffer and either copies it or has
 * DiffuseRow convert it into BandBlock, where header, index table and rows lie back to back for
 * PutBand. The two error rows carry the diffusion state from row to row, across band borders too.
 */
#include "zscrbase.h"

#include "file_closer.h"
#include "row_bytes.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kBlockBytes = 65536;
// A band holds three rows at least (fewer rows fit no band of a wide screen).
constexpr int kBandRowsAtLeast = 3;
constexpr int kDeepestBandBits = 24;     // a deeper picture is diffused to the display's depth
constexpr int kDeepestPictureBits = 48;  // what the row buffer reads

// Colours a depth can index: 1 bit gives 2, 4 bits 16, 8 bits 256; deeper rows hold no indices, so
// the caller picks the count.
int EntryCount(int bits, int fallback) { return bits <= 8 ? 1 << bits : fallback; }

int StandardType(int depth) { return depth == 1 ? ZISM_1BIT : depth == 4 ? ZISM_4BIT_COLOUR : ZISM_8BIT_COLOUR; }

// Rectangles that don't overlap give the all-zero rectangle, not one with its edges swapped.
ZRect Intersect(const ZRect& a, const ZRect& b) {
    ZRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) r = {};
    return r;
}
}  // namespace

// Tries every palette entry for each of the 4096 cells. Red 55 falls in cell 3, whose centre is 16
// * 3 + 8 = 56.
void BuildInverseMap(int type, uint8_t map[4096]) {
    RGBQUAD table[256];
    DefaultPalette(type, table);
    const int count = PaletteSize(type);
    for (int r = 0; r < 16; ++r)
        for (int g = 0; g < 16; ++g)
            for (int b = 0; b < 16; ++b) {
                const int red = 16 * r + 8, green = 16 * g + 8, blue = 16 * b + 8;
                int best = 0;
                long bestDistance = LONG_MAX;
                for (int i = 0; i < count; ++i) {
                    const long dr = red - table[i].rgbRed, dg = green - table[i].rgbGreen, db = blue - table[i].rgbBlue;
                    const long distance = dr * dr + dg * dg + db * db;
                    // The strict comparison leaves a tie with the lower index.
                    if (distance < bestDistance) bestDistance = distance, best = i;
                }
                map[256 * r + 16 * g + b] = uint8_t(best);
            }
}

// The maps are 4096 bytes each, so the last one, at 0x6000, ends at kPaletteMapSize. A 24-bit
// display gets the 256-colour map as well.
long InverseMapOffset(int displayDepth) { return displayDepth == 1 ? 0x6000 : displayDepth == 4 ? 0x5000 : 0x4000; }

bool ZScrbase::Init(ZScreenTarget& screen, const std::string& paletteMapPath) {
    // Only the pointer is kept, so the screen must outlive its use by Present.
    Screen = &screen;
    ScreenWidth = screen.ScreenWidth();
    // A span is at most one pixel wider than the screen (the error rows below bound it).
    // The blocks hold 65536 bytes, and more where a screen is so wide that three band rows,
    // after the header and a table of 256 entries, or one picture row would not fit.
    const int64_t widest = std::max(ScreenWidth, 0) + 2;
    BandBlock.assign(std::max<size_t>(kBlockBytes, size_t(40 + 2 * 256 + kBandRowsAtLeast * PackedRowBytes(kDeepestBandBits, widest))), 0);
    RowBuffer.assign(std::max<size_t>(kBlockBytes, size_t(PackedRowBytes(kDeepestPictureBits, widest) + 8)), 0);
    // Room for one entry past the screen's width: a window may be one pixel wider.
    ErrorRowA.assign(3 * size_t(std::max(ScreenWidth, 0) + 2), 0);
    // Both rows need the same size because DiffuseRow swaps them.
    ErrorRowB = ErrorRowA;
    // Everything above 8 bits counts as 24, so a 24-bit picture is not deeper than such a display
    // and passes undiffused.
    DisplayDepth = screen.DisplayDepth() > 8 ? 24 : screen.DisplayDepth();
    // Entry i is simply i: the band's colour table refers to the palette passed along with it.
    for (int i = 0; i < 256; ++i) IndexTable[i] = uint16_t(i);
    ScreenPalette = DefaultPaletteHandle(StandardType(DisplayDepth));
    const int entries = std::min<int>(EntryCount(DisplayDepth, 256), int(ScreenPalette->Entries.size()));
    for (int i = 0; i < entries; ++i) ScreenEntries[i] = ScreenPalette->Entries[size_t(i)];

    MapRead = false;
    if (UniqueFile file{std::fopen(paletteMapPath.c_str(), "rb")})
        MapRead = std::fseek(file.get(), InverseMapOffset(DisplayDepth), SEEK_SET) == 0 &&
                  std::fread(InverseMap, 1, sizeof InverseMap, file.get()) == sizeof InverseMap;
    // A short read may have overwritten part of the map; the rebuild sets all 4096 cells again.
    if (!MapRead) BuildInverseMap(StandardType(DisplayDepth), InverseMap);
    return true;
}

void ZScrbase::DiffuseRow(const uint8_t* row, int bits, int width, uint8_t* out, int bandBits) {
    int32_t* current = ErrorRowA.data();
    int32_t* next = ErrorRowB.data();
    // Only the first entry needs clearing. Each later one still holds an older row's error until
    // the pixel to its left assigns it with "=", before anything is added.
    next[0] = next[1] = next[2] = 0;
    for (int i = 0; i < width; ++i) {
        int colour[3];  // red, green, blue
        if (bits == 24) {
            colour[0] = row[3 * i + 2], colour[1] = row[3 * i + 1], colour[2] = row[3 * i];
        } else {
            // In 4-bit rows the left pixel of a pair is the high nibble.
            const int index = bits == 8 ? row[i] : (row[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F;
            const ZPaletteEntry& e = PictureEntries[index];
            colour[0] = e.Red, colour[1] = e.Green, colour[2] = e.Blue;
        }
        int value[3];
        // Inherited error is limited to 128 either way, so value runs from -128 to 383.
        for (int c = 0; c < 3; ++c) value[c] = colour[c] + std::clamp(current[3 * i + c], -128, 128);
        const int k = ColourCell(std::clamp(value[0], 0, 255), std::clamp(value[1], 0, 255), std::clamp(value[2], 0, 255));
        const int e = InverseMap[k];
        if (bandBits == 8) {
            out[i] = uint8_t(e);
        } else if (bandBits == 4) {
            // The even pixel overwrites the whole byte, clearing what an earlier band left there;
            // the odd one fills in the low nibble.
            if (i % 2 == 0) out[i / 2] = uint8_t(e << 4);
            else out[i / 2] |= uint8_t(e & 0x0F);
        } else {
            const uint8_t bit = uint8_t(0x80 >> (i % 8));
            out[i / 8] = e ? uint8_t(out[i / 8] | bit) : uint8_t(out[i / 8] & ~bit);
        }
        // Measured from the unclamped value, so the part beyond 0-255 is passed on too.
        const int error[3] = {value[0] - ScreenEntries[e].Red, value[1] - ScreenEntries[e].Green,
                              value[2] - ScreenEntries[e].Blue};
        for (int c = 0; c < 3; ++c) {
            const int err = error[c];
            if (i == 0) {
                // The first pixel has no lower left neighbour. An error of 10 gives q = 3: 3 to
                // the right, 3 below right and the remaining 4 below.
                const int q = (err + 2) / 4;
                current[3 * (i + 1) + c] += q;
                next[3 * (i + 1) + c] = q;
                next[3 * i + c] += err - 2 * q;
            } else if (i == width - 1 && width > 1) {
                // The last pixel has nothing to its right, so the error is split between below
                // left and below: 7 becomes 3 and 4.
                next[3 * (i - 1) + c] += err / 2;
                next[3 * i + c] += (err + 1) / 2;
            } else {
                // Each share is truncated by itself: an error of 20 spreads as 8, 3, 6 and 1, and
                // the other 2 are dropped.
                current[3 * (i + 1) + c] += 7 * err / 16;
                next[3 * (i - 1) + c] += 3 * err / 16;
                next[3 * i + c] += 5 * err / 16;
                next[3 * (i + 1) + c] = err / 16;
            }
        }
    }
    std::swap(ErrorRowA, ErrorRowB);
}

void ZScrbase::Present(const ZIsm& picture, ZPoint origin, const ZRect& destination) {
    if (!Screen || !picture.HasPicture() || BandBlock.empty()) return;
    const ZRect q = Intersect(Screen->ClientRect(), destination);
    if (q.IsEmpty()) return;
    // A wrapping picture has no edges. Halved limits keep the width of this area at exactly
    // INT32_MAX, without overflow.
    const ZRect area = picture.WrapOn ? ZRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}
                                      : ZRect{0, 0, picture.Width(), picture.Height};
    const ZRect moved{origin.x, origin.y, origin.x + q.Width(), origin.y + q.Height()};
    const ZRect s = Intersect(moved, area);
    if (s.IsEmpty()) return;
    ZPoint d{s.left - origin.x + destination.left, s.top - origin.y + destination.top};

    const int width = s.Width();
    const int pb = picture.BitCount();
    // The span must fit the row buffer and the error rows (one entry spare).
    if (int64_t(width) * pb / 8 + 8 > int64_t(RowBuffer.size()) || 3 * size_t(width) + 3 > ErrorRowA.size()) return;
    // Held until the last band is out, since PutBand gets a bare pointer into it.
    ZPaletteHandle own = picture.MakePaletteHandle();
    // A 4-bit grey picture is diffused on a 4-bit display although the depths match.
    const bool diffuse = pb > DisplayDepth || (picture.ImageType == ZISM_4BIT_GREY && DisplayDepth == 4);
    const int bandBits = diffuse ? DisplayDepth : pb;
    const int colours = EntryCount(bandBits, 256);
    if (diffuse) {
        // Cleared once per call, not per band, so that no seam shows between bands.
        std::fill(ErrorRowA.begin(), ErrorRowA.begin() + 3 * width, 0);
        if (pb != 24 && own) {
            const int n = std::min<int>(EntryCount(pb, 0), int(own->Entries.size()));
            for (int i = 0; i < n; ++i) PictureEntries[i] = own->Entries[size_t(i)];
        }
    }
    const ZLogPalette* palette = diffuse ? ScreenPalette.get() : own.get();

    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(BandBlock.data());
    std::memset(header, 0, sizeof *header);
    header->biSize = 40;
    header->biPlanes = 1;
    // An inch is 0.0254 m, so the factor is 5000 / 127: 96 dpi gives 3779 pixels per metre.
    header->biXPelsPerMeter = header->biYPelsPerMeter = ScreenDpi() * 5000 / 127;
    header->biWidth = width;
    header->biBitCount = uint16_t(bandBits);
    header->biClrUsed = uint32_t(colours);
    std::memcpy(BandBlock.data() + 40, IndexTable, size_t(colours) * 2);
    // Rows start at byte 44 for 1 bit, 72 for 4 bits and 552 for 8 or 24 bits.
    uint8_t* rows = BandBlock.data() + 40 + size_t(colours) * 2;

    const int64_t B = PackedRowBytes(bandBits, width);
    int N = int(std::min<int64_t>(1024, 61399 / B));
    if (N < s.Height()) N = kBandRowsAtLeast;
    if (N < 1 || 40 + int64_t(colours) * 2 + N * B > int64_t(BandBlock.size())) return;
    for (int top = s.top; top < s.bottom; top += N) {
        const int n = std::min(N, s.bottom - top);
        header->biHeight = n;
        header->biSizeImage = uint32_t(n * B);
        // Rows are read from the top down, as the diffusion needs, though they are stored in
        // reverse.
        for (int r = 0; r < n; ++r) {
            picture.ReadSpan(s.left, s.right - 1, top + r, RowBuffer.data());
            uint8_t* out = rows + int64_t(n - 1 - r) * B;  // bottom-up: the top row is stored last
            if (diffuse) DiffuseRow(RowBuffer.data(), pb, width, out, bandBits);
            else std::memcpy(out, RowBuffer.data(), size_t(B));
        }
        if (!Screen->PutBand(*header, BandBlock.data(), d.x, d.y, palette)) return;
        d.y += n;
    }
}
