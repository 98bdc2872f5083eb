/*
 * Compares span, column and row access with a plain pixel-by-pixel model, over several pixel
 * depths and both row orders. ModelGet and ModelSet address the image, BufferGet the tightly
 * packed buffer, and random ranges drive both sides. Spans name their first and last pixel, both
 * included. The plain tests at the end work through small cases with bits that can be followed by
 * hand.
 */
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel_model.h"
#include "zism.h"

namespace {

struct Layout {
    int Type;
    int Height;  // sign gives the row order
};

// The width of 45 is no multiple of 8 or 2, so 1-bit and 4-bit rows end inside a byte. Both random
// sources have fixed seeds, so a failure comes back on the next run.
class SpanModelTest : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        ASSERT_TRUE(image.Create(GetParam().Type, 45, GetParam().Height, 0, nullptr, 0, 0, kStoreAny));
        FillRandom(image, 1234);
        bits = image.BitCount();
    }
    ZIsm image;
    int bits = 0;
    std::mt19937 random{99};
};

// Has both set and clear bits in each half, so a stray fill with zeros or ones shows.
constexpr uint8_t kSentinel = 0xA5;

TEST_P(SpanModelTest, ReadSpanMatchesModelAndKeepsTrailingBits) {
    for (int trial = 0; trial < 300; ++trial) {
        // x1 lies between x0 and 44, so a span is never empty and stays inside the picture.
        const int x0 = int(random() % 45), x1 = x0 + int(random() % (45 - x0));
        const int y = int(random() % image.Height);
        // Enough for the widest case: 45 pixels of 48 bits take 270 bytes.
        std::vector<uint8_t> buffer(400, kSentinel);
        ASSERT_TRUE(image.ReadSpan(x0, x1, y, buffer.data()));
        const int n = x1 - x0 + 1;
        for (int i = 0; i < n; ++i) ASSERT_EQ(BufferGet(buffer.data(), bits, i), ModelGet(image, x0 + i, y)) << x0 << " " << x1;
        // Past the span the buffer is as it was, bit for bit.
        const int64_t usedBits = int64_t(n) * bits;
        // Bits count from the top of each byte. Three 1-bit pixels use the bits 0x80, 0x40 and
        // 0x20, and the check starts at 0x10 of the same byte.
        for (int64_t b = usedBits; b < int64_t(buffer.size()) * 8; ++b)
            ASSERT_EQ((buffer[b / 8] >> (7 - b % 8)) & 1, (kSentinel >> (7 - b % 8)) & 1);
    }
}

// Performs each write twice from the same starting bytes, once with WriteSpan and once with
// ModelSet, and compares the whole block. Neighbouring pixels, padding, header and colour table
// are thereby checked too.
TEST_P(SpanModelTest, WriteSpanChangesExactlyTheSpan) {
    for (int trial = 0; trial < 300; ++trial) {
        const int x0 = int(random() % 45), x1 = x0 + int(random() % (45 - x0));
        const int y = int(random() % image.Height);
        std::vector<uint8_t> buffer(400);
        for (auto& b : buffer) b = uint8_t(random());
        uint8_t* data = image.DataBlock->Data;
        const size_t size = image.DataBlock->Size;
        const std::vector<uint8_t> before(data, data + size);
        ASSERT_TRUE(image.WriteSpan(x0, x1, y, buffer.data()));
        const std::vector<uint8_t> written(data, data + size);
        // Puts the old bytes back, so that the model starts from the same state as the call did.
        std::copy(before.begin(), before.end(), data);
        for (int i = 0; i <= x1 - x0; ++i) ModelSet(image, x0 + i, y, BufferGet(buffer.data(), bits, i));
        ASSERT_EQ(written, std::vector<uint8_t>(data, data + size)) << x0 << " " << x1 << " " << y;
    }
}

TEST_P(SpanModelTest, WrappedSpansAndColumnsRepeatThePicture) {
    image.EnableWrap(true);
    const int w = 45, h = image.Height;
    for (int trial = 0; trial < 200; ++trial) {
        // Starts lie well outside on both sides, and a span of up to 150 pixels can pass the
        // 45-pixel width several times. At 6 bytes a pixel that is 900 bytes, within the buffer's
        // 1200.
        const int x0 = int(random() % 400) - 200, x1 = x0 + int(random() % 150);
        const int y = int(random() % 200) - 100;
        std::vector<uint8_t> buffer(1200, kSentinel);
        ASSERT_TRUE(image.ReadSpan(x0, x1, y, buffer.data()));
        for (int i = 0; i <= x1 - x0; ++i)
            ASSERT_EQ(BufferGet(buffer.data(), bits, i), ModelGet(image, FloorMod(x0 + i, w), FloorMod(y, h)));

        const int x = int(random() % 300) - 150, y0 = int(random() % 200) - 100, y1 = y0 + int(random() % 60);
        std::fill(buffer.begin(), buffer.end(), kSentinel);
        ASSERT_TRUE(image.ReadColumn(x, y0, y1, buffer.data()));
        for (int i = 0; i <= y1 - y0; ++i)
            ASSERT_EQ(BufferGet(buffer.data(), bits, i), ModelGet(image, FloorMod(x, w), FloorMod(y0 + i, h)));
    }
    // A wrapped write lands on the stored pixels it maps to.
    std::vector<uint8_t> buffer(1200);
    for (auto& b : buffer) b = uint8_t(random());
    ASSERT_TRUE(image.WriteSpan(40, 49, -1, buffer.data()));  // pixels 40..44 then 0..4 of the last row
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ModelGet(image, FloorMod(40 + i, w), h - 1), BufferGet(buffer.data(), bits, i));
    // Column -3 is column 42, and rows 11 to 14 of the 13 are 11, 12, 0 and 1.
    ASSERT_TRUE(image.WriteColumn(-3, h - 2, h + 1, buffer.data()));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ModelGet(image, w - 3, FloorMod(h - 2 + i, h)), BufferGet(buffer.data(), bits, i));
}

// A column is packed in the buffer just as a span is, without any row padding: eight 1-bit pixels
// from eight rows share one byte.
TEST_P(SpanModelTest, ColumnsMatchModelBothWays) {
    for (int trial = 0; trial < 100; ++trial) {
        const int x = int(random() % 45);
        const int y0 = int(random() % image.Height), y1 = y0 + int(random() % (image.Height - y0));
        std::vector<uint8_t> buffer(400, kSentinel);
        ASSERT_TRUE(image.ReadColumn(x, y0, y1, buffer.data()));
        for (int i = 0; i <= y1 - y0; ++i) ASSERT_EQ(BufferGet(buffer.data(), bits, i), ModelGet(image, x, y0 + i));
        for (auto& b : buffer) b = uint8_t(random());
        ASSERT_TRUE(image.WriteColumn(x, y0, y1, buffer.data()));
        for (int i = 0; i <= y1 - y0; ++i) ASSERT_EQ(ModelGet(image, x, y0 + i), BufferGet(buffer.data(), bits, i));
    }
}

// With wrapping off, a span in a row outside the picture succeeds and moves nothing, so a true
// result does not mean the buffer was filled. ReadRow reports the same row as a failure.
TEST_P(SpanModelTest, RowsOutsideThePictureAreNoError) {
    std::vector<uint8_t> buffer(400, kSentinel);
    const std::vector<uint8_t> before(image.DataBlock->Data, image.DataBlock->Data + image.DataBlock->Size);
    for (int y : {-1, image.Height}) {
        EXPECT_TRUE(image.ReadSpan(0, 44, y, buffer.data()));
        EXPECT_TRUE(image.WriteSpan(0, 44, y, buffer.data()));
        EXPECT_FALSE(image.ReadRow(y, buffer.data()));
    }
    EXPECT_EQ(buffer, std::vector<uint8_t>(400, kSentinel));
    EXPECT_EQ(before, std::vector<uint8_t>(image.DataBlock->Data, image.DataBlock->Data + image.DataBlock->Size));
}

// Row calls move RowBytes bytes as they are, not only the pixels. At 24 bits, 45 pixels take 135
// bytes and the row 136, so the buffer must be sized by RowBytes.
TEST_P(SpanModelTest, WholeRowsIncludeThePadding) {
    std::vector<uint8_t> row(size_t(image.RowBytes), 0x3C);
    ASSERT_TRUE(image.WriteRow(2, row.data()));
    const uint8_t* stored = image.DataBlock->Data + ModelRowStart(image, 2);
    EXPECT_EQ(std::vector<uint8_t>(stored, stored + image.RowBytes), row);
    std::vector<uint8_t> back(size_t(image.RowBytes));
    ASSERT_TRUE(image.ReadRow(2, back.data()));
    EXPECT_EQ(back, row);
}

INSTANTIATE_TEST_SUITE_P(AllDepths, SpanModelTest,
                         testing::Values(Layout{0, 13}, Layout{0, -13}, Layout{2, 13}, Layout{2, -13}, Layout{3, 13},
                                         Layout{3, -13}, Layout{7, 13}, Layout{7, -13}, Layout{1, 13}, Layout{1, -13},
                                         Layout{8, 13}, Layout{8, -13}, Layout{9, 13}, Layout{9, -13}),
                         [](const auto& info) {
                             // gtest needs unique names made of letters, digits and underscores,
                             // so the sign of the height is spelled out: type 0 with -13 becomes
                             // type0_topdown.
                             return "type" + std::to_string(info.param.Type) +
                                    (info.param.Height > 0 ? "_bottomup" : "_topdown");
                         });

// The span starts inside a byte, so each output byte is joined from two stored ones: 10110 from
// the first and 011 from the second.
TEST(SpanTest, OneBitSpanFromBitThree) {
    ZIsm im;
    ASSERT_TRUE(im.Create(0, 16, 1, 0, nullptr, 0, 0, kStoreAny));
    im.DataBlock->Data[im.BitsOffset] = 0b10110110;
    im.DataBlock->Data[im.BitsOffset + 1] = 0b01101011;
    uint8_t buffer[2] = {0x00, 0x3F};
    ASSERT_TRUE(im.ReadSpan(3, 12, 0, buffer));
    EXPECT_EQ(buffer[0], 0b10110011);          // pixels 3..10
    EXPECT_EQ(buffer[1], 0b01000000 | 0x3F);   // pixels 11, 12 and six untouched bits
}

// Pixels 1 and 2 lie in different bytes, one in the low half and one in the high half. Only B and
// C change, so AB CD becomes A1 2D.
TEST(SpanTest, FourBitWriteKeepsNeighbours) {
    ZIsm im;
    ASSERT_TRUE(im.Create(2, 4, 1, 0, nullptr, 0, 0, kStoreAny));
    im.DataBlock->Data[im.BitsOffset] = 0xAB;
    im.DataBlock->Data[im.BitsOffset + 1] = 0xCD;
    const uint8_t buffer[1] = {0x12};
    ASSERT_TRUE(im.WriteSpan(1, 2, 0, buffer));
    EXPECT_EQ(im.DataBlock->Data[im.BitsOffset], 0xA1);
    EXPECT_EQ(im.DataBlock->Data[im.BitsOffset + 1], 0x2D);
}

TEST(SpanTest, WrappedReadsOfTheGuideExamples) {
    ZIsm im;
    ASSERT_TRUE(im.Create(3, 100, 50, 0, nullptr, 0, 0, kStoreAny));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) ModelSet(im, x, y, uint64_t((x + 3 * y) & 0xFF));
    im.EnableWrap(true);
    uint8_t buffer[10];
    ASSERT_TRUE(im.ReadSpan(95, 104, 60, buffer));
    // Row 60 is row 10 of the 50, which adds 3 * 10, and the columns run 95 to 99, then 0 to 4.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer[i], ((95 + i) % 100 + 30) & 0xFF);
    ASSERT_TRUE(im.ReadSpan(-1, -1, -1, buffer));
    // All three coordinates are -1, which means the last pixel of the last row: 99 + 147 = 246.
    EXPECT_EQ(buffer[0], (99 + 3 * 49) & 0xFF);
}

// Rows of 11 bits never meet the buffer's byte borders evenly: starting at pixel 7, the joins fall
// after 4, 15, 26 and 37 bits. The pieces must follow each other without padding bits between
// them.
TEST(SpanTest, WrappedOneBitSpanIsOneContinuousRun) {
    ZIsm im;
    ASSERT_TRUE(im.Create(0, 11, 2, 0, nullptr, 0, 0, kStoreAny));
    FillRandom(im, 5);
    im.EnableWrap(true);
    uint8_t buffer[8] = {};
    ASSERT_TRUE(im.ReadSpan(7, 7 + 39, 0, buffer));  // crosses the right edge three times
    for (int i = 0; i < 40; ++i) EXPECT_EQ(BufferGet(buffer, 1, i), ModelGet(im, (7 + i) % 11, 0));
}

}  // namespace
