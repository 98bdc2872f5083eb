/*
 * Checks how spans and columns are converted between an image's stored pixels and buffers of 8-bit
 * grey levels or of blue, green, red triples. Pixels are set and inspected with ModelSet and
 * ModelGet, so the conversion under test is not used to judge itself. The tests cover the values
 * each conversion gives, the image types that refuse one, and wrapped coordinates.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel_model.h"
#include "zism.h"

namespace {

// Two rows, so that column calls have a second row to reach. The check is EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<ZIsm> Make(int type, int width) {
    auto im = std::make_unique<ZIsm>();
    EXPECT_TRUE(im->Create(type, width, 2, 0, nullptr, 0, 0, kStoreAny));
    return im;
}

// The level of a bit comes from the colour table and not from the bit's value, so a table with
// white first reverses both reading and writing.
TEST(SpanConvertTest, OneBitLevelsFollowEntryZero) {
    const RGBQUAD whiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    ZIsm im;
    ASSERT_TRUE(im.Create(0, 8, 1, 2, whiteBlack, 0, 0, kStoreAny));
    ModelSet(im, 0, 0, 0);
    uint8_t levels[2];
    uint8_t rgb[3];
    ASSERT_TRUE(im.ReadSpanGrey(0, 0, 0, levels));
    EXPECT_EQ(levels[0], 255);  // a 0 bit is white here
    ASSERT_TRUE(im.ReadSpanRGB(0, 0, 0, rgb));
    EXPECT_EQ(rgb[2], 255);
    const uint8_t write[2] = {100, 200};
    // Level 100 is dark, and black is entry 1 here, so it is stored as 1; level 200 becomes a 0
    // bit.
    ASSERT_TRUE(im.WriteSpanGrey(0, 1, 0, write));
    EXPECT_EQ(ModelGet(im, 0, 0), 1u);
    EXPECT_EQ(ModelGet(im, 1, 0), 0u);

    ASSERT_TRUE(im.Create(0, 8, 1, 0, nullptr, 0, 0, kStoreAny));  // black, white
    ModelSet(im, 3, 0, 1);
    ASSERT_TRUE(im.ReadSpanGrey(3, 3, 0, levels));
    EXPECT_EQ(levels[0], 255);
    // The two levels on either side of the threshold: 128 becomes white and 127 black.
    const uint8_t edge[2] = {128, 127};
    ASSERT_TRUE(im.WriteSpanGrey(4, 5, 0, edge));
    EXPECT_EQ(ModelGet(im, 4, 0), 1u);
    EXPECT_EQ(ModelGet(im, 5, 0), 0u);
}

TEST(SpanConvertTest, FourBitLevels) {
    auto greyOwner = Make(4, 4);
    ZIsm& grey = *greyOwner;
    ModelSet(grey, 0, 0, 15);
    uint8_t levels[4];
    ASSERT_TRUE(grey.ReadSpanGrey(0, 0, 0, levels));
    EXPECT_EQ(levels[0], 255);
    // Reading multiplies by 17, so 15 gives 255, and writing divides by 17 and drops the rest: 254
    // gives 14 and 16 gives 0. A shift by four bits would turn 16 into 1.
    const uint8_t write[2] = {254, 16};
    ASSERT_TRUE(grey.WriteSpanGrey(1, 2, 0, write));
    EXPECT_EQ(ModelGet(grey, 1, 0), 14u);
    EXPECT_EQ(ModelGet(grey, 2, 0), 0u);

    auto colourOwner = Make(2, 4);
    ZIsm& colour = *colourOwner;
    ModelSet(colour, 2, 1, 9);
    ASSERT_TRUE(colour.ReadSpanGrey(0, 3, 1, levels));
    // For a 16-colour image the level is the index times 17. There is no way back: writing levels
    // to this type is refused.
    EXPECT_EQ(levels[2], 9 * 17);
    EXPECT_FALSE(colour.WriteSpanGrey(0, 0, 0, write));
}

struct RgbCase {
    int Type;
    uint64_t Stored;       // packed pixel
    uint8_t B, G, R;       // as read
};

TEST(SpanConvertTest, ReadsExpandEveryFormat) {
    // Narrow fields are stretched to the full range: 5-bit field 1 reads as 8, and 31 as 255. Type
    // 9 gives the low byte of each 16-bit field, so 18 * 256 + 171 reads as 171. Index 16 + 36 * 5
    // is the cube's full red, stored in the table as 254.
    const RgbCase cases[] = {
        {6, 1, 8, 0, 0},                        // 5-5-5 blue field 1
        {6, 0x7FFF, 255, 255, 255},
        {7, 63 << 5, 0, 255, 0},                // 5-6-5 green field 63
        {7, 31 << 11, 0, 0, 255},
        {8, 0xFF332211, 0x11, 0x22, 0x33},      // fourth byte dropped
        {9, (uint64_t(0x0102) << 32) | (0x0304u << 16) | (18 * 256 + 171), 171, 4, 2},
        {5, 77, 77, 77, 77},
        {3, 16 + 36 * 5, 0, 0, 254},            // colour-cube entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        auto imOwner = Make(c.Type, 3);
        ZIsm& im = *imOwner;
        ModelSet(im, 1, 0, c.Stored);
        uint8_t rgb[9];
        ASSERT_TRUE(im.ReadSpanRGB(0, 2, 0, rgb));
        // The pixel is the middle one of three, so its triple starts at byte 3; in the column read
        // below it comes first.
        EXPECT_EQ(rgb[3], c.B);
        EXPECT_EQ(rgb[4], c.G);
        EXPECT_EQ(rgb[5], c.R);
        ASSERT_TRUE(im.ReadColumnRGB(1, 0, 1, rgb));
        EXPECT_EQ(rgb[0], c.B);
        EXPECT_EQ(rgb[2], c.R);
    }
}

struct WriteCase {
    int Type;
    uint8_t B, G, R;
    uint64_t Stored;
};

TEST(SpanConvertTest, WritesPackEveryFormat) {
    // Packing cuts off instead of rounding: blue 8 in 5 bits is 8 * 31 / 255, just under 1, and is
    // stored as 0, although field 1 reads back as 8. Type 9 stores the level times 257, which puts
    // it in both bytes: 200 becomes 51400. Pure red becomes grey 77.
    const WriteCase cases[] = {
        {5, 255, 255, 255, 255}, {5, 0, 0, 255, 77},
        {6, 8, 0, 0, 0},         {6, 255, 255, 255, 0x7FFF},
        {7, 0, 255, 0, 63 << 5}, {7, 255, 255, 255, 0xFFFF},
        {8, 1, 2, 3, 0x030201},  {9, 200, 0, 1, (uint64_t(257) << 32) | 200 * 257},
        {1, 9, 8, 7, 0x070809},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        auto imOwner = Make(c.Type, 3);
        ZIsm& im = *imOwner;
        // Random contents first, so that bits a write fails to set or clear show up, such as the
        // fourth byte of type 8.
        FillRandom(im, 1);
        const uint8_t rgb[9] = {c.B, c.G, c.R, c.B, c.G, c.R, c.B, c.G, c.R};
        ASSERT_TRUE(im.WriteSpanRGB(0, 2, 0, rgb));
        for (int x = 0; x < 3; ++x) EXPECT_EQ(ModelGet(im, x, 0), c.Stored);
        ASSERT_TRUE(im.WriteColumnRGB(2, 0, 1, rgb));
        EXPECT_EQ(ModelGet(im, 2, 1), c.Stored);
    }
    auto wideOwner = Make(9, 1);
    ZIsm& wide = *wideOwner;
    const uint8_t blue[3] = {200, 0, 0};
    // A full round trip: as both bytes of the stored word hold 200, the read returns it unchanged.
    ASSERT_TRUE(wide.WriteSpanRGB(0, 0, 0, blue));
    uint8_t back[3];
    ASSERT_TRUE(wide.ReadSpanRGB(0, 0, 0, back));
    EXPECT_EQ(back[0], 200);
}

TEST(SpanConvertTest, RefusalsLeaveImageAndBufferAlone) {
    for (int type : {0, 2, 3, 4, 10}) {
        auto imOwner = Make(type, 4);
        ZIsm& im = *imOwner;
        FillRandom(im, 8);
        // The copy covers the whole packed block, header and colour table included, so a refused
        // write may not alter these either.
        const std::vector<uint8_t> before(im.DataBlock->Data, im.DataBlock->Data + im.DataBlock->Size);
        const uint8_t rgb[12] = {1, 2, 3};
        EXPECT_FALSE(im.WriteSpanRGB(0, 3, 0, rgb)) << type;
        EXPECT_FALSE(im.WriteColumnRGB(0, 0, 1, rgb)) << type;
        EXPECT_EQ(before, std::vector<uint8_t>(im.DataBlock->Data, im.DataBlock->Data + im.DataBlock->Size));
    }
    for (int type : {1, 2, 3, 6, 7, 8, 9, 10}) {
        auto imOwner = Make(type, 4);
        ZIsm& im = *imOwner;
        const uint8_t levels[4] = {};
        EXPECT_FALSE(im.WriteSpanGrey(0, 3, 0, levels)) << type;
    }
    for (int type : {1, 6, 8, 9, 10}) {
        auto imOwner = Make(type, 4);
        ZIsm& im = *imOwner;
        uint8_t levels[4] = {7, 7, 7, 7};
        EXPECT_FALSE(im.ReadSpanGrey(0, 3, 0, levels)) << type;
        // The refusal has to come before the first byte of output, since callers may go on using
        // their buffer.
        EXPECT_EQ(levels[0], 7);
    }
    auto rawOwner = Make(10, 4);
    ZIsm& raw = *rawOwner;
    uint8_t rgb[12] = {};
    // Type 10 has no conversion to colour at all, in either direction.
    EXPECT_FALSE(raw.ReadSpanRGB(0, 3, 0, rgb));
}

// For a 256-colour image the grey read returns the bare index, unscaled and without a look at the
// table: pixel 3 holds 43 and gives 43.
TEST(SpanConvertTest, PaletteIndicesPassThroughAsLevels) {
    auto imOwner = Make(3, 4);
    ZIsm& im = *imOwner;
    for (int x = 0; x < 4; ++x) ModelSet(im, x, 0, uint64_t(40 + x));
    uint8_t levels[4];
    ASSERT_TRUE(im.ReadSpanGrey(0, 3, 0, levels));
    EXPECT_EQ(levels[3], 43);
    ASSERT_TRUE(im.ReadColumnGrey(3, 0, 0, levels));
    EXPECT_EQ(levels[0], 43);
}

TEST(SpanConvertTest, ThirtyTwoBitWriteClearsEveryFourthByte) {
    auto imOwner = Make(8, 5);
    ZIsm& im = *imOwner;
    // Without random bytes in place beforehand, a fourth byte that is zero would prove nothing.
    FillRandom(im, 2);
    std::vector<uint8_t> rgb(15, 9);
    ASSERT_TRUE(im.WriteSpanRGB(0, 4, 1, rgb.data()));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ModelGet(im, x, 1) >> 24, 0u);
}

// The image is 3 wide and 2 high. Column -2 maps to 1, so the span reads columns 1, 2, 0 and
// repeats, giving 11, 21, 1.
TEST(SpanConvertTest, WrappedConversionsGoThroughWrappedSpans) {
    auto imOwner = Make(5, 3);
    ZIsm& im = *imOwner;
    for (int x = 0; x < 3; ++x) ModelSet(im, x, 1, uint64_t(10 * x + 1));
    im.EnableWrap(true);
    uint8_t rgb[3 * 7];
    ASSERT_TRUE(im.ReadSpanRGB(-2, 4, 3, rgb));  // row 3 is stored row 1
    const int expected[7] = {11, 21, 1, 11, 21, 1, 11};
    // Type 5 is grey, so checking the green byte of each triple is enough.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rgb[3 * i + 1], expected[i]);
    uint8_t levels[5];
    // Column 4 maps to 1 and row -1 to row 1, the pixel that holds 11.
    ASSERT_TRUE(im.ReadColumnGrey(4, -1, 3, levels));
    EXPECT_EQ(levels[0], 11);
}

}  // namespace
