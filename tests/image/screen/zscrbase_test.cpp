/*
 * Presents pictures on a fake screen and compares the bands it receives with the pixels of the
 * picture. The fake screen reports a display depth and a client area, and copies each band as it
 * is put, so the tests can inspect them after Present returns. Init must come before Present: it
 * takes the depth from the screen and gets the inverse colour map from a file, or builds one if
 * the file cannot be read. The tests cover how pictures are cut into bands, clipped, wrapped and
 * reduced to palette displays.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "picture_files.h"
#include "image/pixel_model.h"
#include "zscrbase.h"

namespace {

// One recorded PutBand call. The rows are a copy, but Palette is just the address that was passed
// and serves for comparing identity.
struct Band {
    BITMAPINFOHEADER Header;
    std::vector<uint8_t> Rows;  // as put, bottom-up
    int X, Y;
    const ZLogPalette* Palette;
    // Rows are padded to a multiple of 4 bytes: 30 pixels of 24 bits are 720 bits, or 90 bytes,
    // and take 92.
    int64_t RowBytes() const { return ((int64_t(Header.biWidth) * Header.biBitCount + 31) / 32) * 4; }
    // Pixel (x, row r from the band's top) of the band.
    unsigned Pixel(int x, int r) const {
        // The top row, r = 0, is the last one in memory.
        const uint8_t* row = Rows.data() + (Header.biHeight - 1 - r) * RowBytes();
        switch (Header.biBitCount) {
            case 24: return unsigned(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
            case 8: return row[x];
            // The left pixel of a pair is in the high four bits. One-bit rows likewise start at
            // the top bit: x = 10 is byte 1, shifted by 5.
            case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
            default: return (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
};

class FakeScreen : public ZScreenTarget {
public:
    FakeScreen(int depth, ZRect client) : Depth(depth), Client(client) {}
    int DisplayDepth() const override { return Depth; }
    int ScreenWidth() const override { return Client.Width(); }
    ZRect ClientRect() const override { return Client; }
    bool PutBand(const BITMAPINFOHEADER& header, const uint8_t* band, int x, int y, const ZLogPalette* palette) override {
        Band b{header, {}, x, y, palette};
        // Counted during the call, because the palette need not outlive it; -1 stands for no
        // palette.
        PaletteEntries = palette ? int(palette->Entries.size()) : -1;
        // The rows follow a 40-byte header and a table of 2-byte entries, one per used colour.
        // With 256 colours they start at 40 + 512 = 552.
        const uint8_t* rows = band + 40 + 2 * header.biClrUsed;
        // Checked only when a test sets Block. The band has to start at the very beginning of the
        // block, and its last row must end within it.
        if (Block && (band != Block->data() || rows + header.biSizeImage > Block->data() + Block->size())) Outside = true;
        b.Rows.assign(rows, rows + header.biSizeImage);
        Bands.push_back(b);
        return true;
    }
    int Depth;
    int PaletteEntries = 0;  // of the palette of the last band, while it was put
    ZRect Client;
    std::vector<Band> Bands;
    // Points to the vector and not to its bytes, so address and size are looked up afresh at each
    // put.
    const std::vector<uint8_t>* Block = nullptr;  // the band block the bands must lie in
    bool Outside = false;                         // a band ran past it
};

std::unique_ptr<ZIsm> Picture(int width, int height, uint32_t colour) {
    auto im = std::make_unique<ZIsm>();
    EXPECT_TRUE(im->Create(1, width, height, 0, nullptr, 0, 0, kStoreAny));
    im->Fill(colour, 0);
    return im;
}

TEST(ZScrbaseTest, TrueColourPassesUnchangedInBands) {
    FakeScreen screen(32, {0, 0, 1025, 769});
    ZScrbase base;
    ASSERT_TRUE(base.Init(screen, ExecutableFolder() + "Palette.map"));
    // A 32-bit display is served with 24-bit bands.
    EXPECT_EQ(base.DisplayDepth, 24);
    auto big = Picture(640, 480, 0);
    FillRandom(*big, 3);
    base.Present(*big, {0, 0}, {0, 0, 640, 480});
    ASSERT_EQ(screen.Bands.size(), 160u);  // 61399 / 1920 = 31 rows fit, so bands of 3
    EXPECT_EQ(screen.Bands[1].Y, 3);
    // Band 7 starts at picture row 7 * 3 = 21. Every 37th column is enough of a sample.
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 640; x += 37) ASSERT_EQ(screen.Bands[7].Pixel(x, r), ModelGet(*big, x, 21 + r));
    screen.Bands.clear();
    auto small = Picture(640, 20, 0x00112233);
    base.Present(*small, {0, 0}, {5, 6, 645, 26});
    // Twenty rows are fewer than the 31 that fit, so they arrive as a single band.
    ASSERT_EQ(screen.Bands.size(), 1u);
    EXPECT_EQ(screen.Bands[0].X, 5);
    EXPECT_EQ(screen.Bands[0].Header.biHeight, 20);
}

// At 7168 pixels three rows take 64512 bytes, still below 65536. 7681 gives rows of 23043 bytes
// padded to 23044, and 10922 gives rows of 32768, two of which are exactly 65536.
TEST(ZScrbaseTest, WideScreensPresentEveryRowInsideTheBandBlock) {
    // Three rows of 7680 true-colour pixels (8K) are more than 65536 bytes.
    for (int width : {7168, 7680, 7681, 10922}) {
        SCOPED_TRACE(testing::Message() << width << " pixels");
        FakeScreen screen(32, {0, 0, width, 4320});
        ZScrbase base;
        ASSERT_TRUE(base.Init(screen, ""));
        screen.Block = &base.BandBlock;
        // Seven rows do not divide evenly into bands of 2 or 3, so a shorter last band is covered
        // too.
        auto picture = Picture(width, 7, 0);
        FillRandom(*picture, uint32_t(width));
        base.Present(*picture, {0, 0}, {0, 0, width, 7});
        EXPECT_FALSE(screen.Outside);
        int rows = 0;
        for (const Band& b : screen.Bands) {
            ASSERT_EQ(b.Header.biWidth, width);
            // The row counter runs on across bands, so they must come from top to bottom without
            // gaps or repeats.
            for (int r = 0; r < b.Header.biHeight; ++r, ++rows)
                for (int x = 0; x < width; x += 97) ASSERT_EQ(b.Pixel(x, r), ModelGet(*picture, x, rows)) << x << "," << rows;
        }
        EXPECT_EQ(rows, 7);
    }
}

TEST(ZScrbaseTest, ClippingOriginAndWrapping) {
    FakeScreen screen(24, {0, 0, 200, 100});
    ZScrbase base;
    base.Init(screen, "/nonexistent/Palette.map");
    auto picture = Picture(50, 40, 0);
    FillRandom(*picture, 9);
    base.Present(*picture, {0, 0}, {300, 0, 400, 50});
    EXPECT_TRUE(screen.Bands.empty());  // outside the client area
    // The first point is the picture position shown at the top left of the target. From column 10
    // only 40 of the 50 columns remain, so the 80-pixel target is filled by half.
    base.Present(*picture, {10, 20}, {100, 50, 180, 90});
    ASSERT_FALSE(screen.Bands.empty());
    EXPECT_EQ(screen.Bands[0].X, 100);
    EXPECT_EQ(screen.Bands[0].Y, 50);
    EXPECT_EQ(screen.Bands[0].Header.biWidth, 40);  // picture columns 10..49
    EXPECT_EQ(screen.Bands[0].Pixel(0, 0), ModelGet(*picture, 10, 20));
    screen.Bands.clear();
    picture->EnableWrap(true);
    // The area holds four copies across, and two and a half down, so the last row of copies is
    // cut.
    base.Present(*picture, {0, 0}, {0, 0, 200, 100});
    int rows = 0;
    for (const Band& b : screen.Bands) {
        // Copies side by side arrive joined in one band of the full width.
        ASSERT_EQ(b.Header.biWidth, 200);
        for (int r = 0; r < b.Header.biHeight; ++r, ++rows)
            for (int x = 0; x < 200; x += 13) ASSERT_EQ(b.Pixel(x, r), ModelGet(*picture, x % 50, rows % 40));
    }
    EXPECT_EQ(rows, 100);
}

// Colour 0x00CB9865 is red 101, green 152, blue 203: steps 2, 3 and 4 of the colour cube, whose
// entries begin at index 16. That makes index 16 + 72 + 18 + 4 = 110.
TEST(ZScrbaseTest, PaletteDisplaysDiffuse) {
    struct Case {
        int Depth;
        uint32_t Colour;  // colour reference
        unsigned Index;   // expected everywhere
    };
    // Flat colours of the standard palette come out as that index, with no error.
    for (const Case& c : {Case{8, 0x00CB9865, 16 + 36 * 2 + 6 * 3 + 4}, Case{4, 0x00000000, 0},
                          Case{4, 0x0000FF00, 10}, Case{4, 0x00808080, 8}, Case{1, 0x00FFFFFF, 1}, Case{1, 0, 0}}) {
        FakeScreen screen(c.Depth, {0, 0, 64, 16});
        ZScrbase base;
        base.Init(screen, ExecutableFolder() + "Palette.map");
        ASSERT_TRUE(base.MapRead);
        auto flat = Picture(64, 16, c.Colour);
        base.Present(*flat, {0, 0}, {0, 0, 64, 16});
        ASSERT_FALSE(screen.Bands.empty());
        for (const Band& b : screen.Bands) {
            EXPECT_EQ(b.Header.biBitCount, c.Depth);
            // The very palette object of the base is expected, not an equal copy.
            EXPECT_EQ(b.Palette, base.ScreenPalette.get());
            for (int r = 0; r < b.Header.biHeight; ++r)
                for (int x = 0; x < 64; ++x) ASSERT_EQ(b.Pixel(x, r), c.Index) << c.Depth << " " << x << "," << r;
        }
    }
    // A mid grey between two palette greys mixes them.
    FakeScreen screen(8, {0, 0, 64, 16});
    ZScrbase base;
    base.Init(screen, ExecutableFolder() + "Palette.map");
    auto grey = Picture(64, 16, 0x00707070);
    base.Present(*grey, {0, 0}, {0, 0, 64, 16});
    std::set<unsigned> seen;
    for (const Band& b : screen.Bands)
        for (int r = 0; r < b.Header.biHeight; ++r)
            for (int x = 0; x < 64; ++x) seen.insert(b.Pixel(x, r));
    // A single index would mean the grey was replaced by its nearest entry with no error carried
    // to the neighbours.
    EXPECT_GE(seen.size(), 2u);
    for (unsigned index : seen) {
        const ZPaletteEntry& e = base.ScreenEntries[index];
        EXPECT_EQ(e.Red, e.Green);
        // Only greys between 88 and 136 may take part in the mixture around 112.
        EXPECT_NEAR(int(e.Red), 0x70, 24);
    }
}

TEST(ZScrbaseTest, MapsCellsAndTheFileMatchesTheBuiltMap) {
    // A cell number is made of the top four bits of red, green and blue: 15 * 256 + 8 * 16 + 0 =
    // 3968. Hence the 4096 cells of a map.
    EXPECT_EQ(ColourCell(255, 128, 0), 3968);
    for (int depth : {8, 4, 1}) {
        FakeScreen screen(depth, {0, 0, 10, 10});
        ZScrbase fromFile, built;
        fromFile.Init(screen, ExecutableFolder() + "Palette.map");
        // The path does not exist, which makes Init build the map itself. It must equal the map
        // from the file, cell for cell.
        built.Init(screen, "/nonexistent/Palette.map");
        EXPECT_TRUE(fromFile.MapRead);
        EXPECT_FALSE(built.MapRead);
        EXPECT_EQ(std::memcmp(fromFile.InverseMap, built.InverseMap, 4096), 0) << depth;
    }
    uint8_t map[4096];
    BuildInverseMap(3, map);
    EXPECT_EQ(map[ColourCell(101, 152, 203)], 16 + 36 * 2 + 6 * 3 + 4);  // a colour of the cube
    BuildInverseMap(2, map);
    EXPECT_EQ(map[ColourCell(0, 0, 0)], 0);
    // All three channels fall in step 200 / 16 = 12, and the light grey at index 7 answers for
    // that cell.
    EXPECT_EQ(map[ColourCell(200, 200, 200)], 7);
}

// The display can show more colours than the picture has, so the indexes are sent as they are, in
// 8 bits with a 256-entry table, instead of being converted to 24 bits.
TEST(ZScrbaseTest, PalettePicturesOnTrueColourGoDirect) {
    FakeScreen screen(24, {0, 0, 30, 10});
    ZScrbase base;
    base.Init(screen, "");
    ZIsm indexed;
    ASSERT_TRUE(indexed.Create(3, 30, 10, 0, nullptr, 0, 0, kStoreAny));
    indexed.Fill(77, 0);
    base.Present(indexed, {0, 0}, {0, 0, 30, 10});
    ASSERT_EQ(screen.Bands.size(), 1u);
    EXPECT_EQ(screen.Bands[0].Header.biBitCount, 8);
    EXPECT_EQ(screen.Bands[0].Header.biClrUsed, 256u);
    EXPECT_EQ(screen.Bands[0].Pixel(4, 4), 77u);
    EXPECT_EQ(screen.PaletteEntries, 256);  // the picture's own palette
}

}  // namespace
