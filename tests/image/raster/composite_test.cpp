/*
 * Checks copying, blending, filling and line drawing on ZIsm pictures against the per-pixel model,
 * so the expected pixels are read by plain arithmetic and not by the library's fast paths. Noise
 * makes the starting pictures and Pixels takes a snapshot to compare with later. A test that needs
 * the content from before a change takes that snapshot first or builds the picture again from the
 * same seed. In the blend tests a weight is the destination's share: 0 gives the source and 255
 * keeps the destination.
 */
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "blend_kernel.h"
#include "image/pixel_model.h"
#include "zism.h"

namespace {

// The same type, size and seed give the same pixels again, and several tests rely on this to
// recreate a picture they have since changed. The noise covers the row padding too.
std::unique_ptr<ZIsm> Noise(int type, int width, int height, uint32_t seed) {
    auto im = std::make_unique<ZIsm>();
    EXPECT_TRUE(im->Create(type, width, height, 0, nullptr, 0, 0, kStoreAny));
    FillRandom(*im, seed);
    return im;
}

// Goes row by row from the top, so pixel (x, y) is at y * Width() + x whichever way the rows are
// stored. Padding is left out and can't make two equal pictures differ.
std::vector<uint64_t> Pixels(const ZIsm& im) {
    std::vector<uint64_t> all;
    for (int y = 0; y < im.Height; ++y)
        for (int x = 0; x < im.Width(); ++x) all.push_back(ModelGet(im, x, y));
    return all;
}

TEST(CopyRectTest, NegativePositionCopiesFromInside) {
    auto src = Noise(1, 40, 30, 1), dst = Noise(1, 40, 30, 2);
    // The source's first 10 columns and 5 rows fall outside, so destination (0, 0) takes source
    // (10, 5) and 30 x 25 pixels are left to copy.
    const ZPoint at{-10, -5};
    ASSERT_TRUE(dst->CopyRect(src.get(), &at, nullptr));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            if (x < 30 && y < 25) {
                ASSERT_EQ(ModelGet(*dst, x, y), ModelGet(*src, x + 10, y + 5));
            }
        }
}

TEST(CopyRectTest, ClipsAtTheRightEdgeAndKeepsTheRest) {
    for (int type : {0, 2, 1}) {
        auto src = Noise(type, 100, 100, 3), dst = Noise(type, 100, 100, 4);
        const auto before = Pixels(*dst);
        // Column 90 is not a multiple of 8, so where pixels are smaller than a byte the copy can
        // start inside one, and the neighbours in that byte must survive.
        const ZPoint at{90, 0};
        ASSERT_TRUE(dst->CopyRect(src.get(), &at, nullptr));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(ModelGet(*dst, x, y), x >= 90 ? ModelGet(*src, x - 90, y) : before[size_t(y * 100 + x)])
                    << type;
    }
}

TEST(CopyRectTest, NothingToCopyIsSuccess) {
    auto src = Noise(1, 20, 20, 5), dst = Noise(1, 20, 20, 6);
    const auto before = Pixels(*dst);
    // The rectangle is in source coordinates and lies wholly beyond the 20 x 20 source. The two
    // points are the first column and the first row past the destination. Only a null source
    // counts as failure.
    const ZRect outside{30, 30, 40, 40};
    const ZPoint edge{20, 0}, bottom{0, 20};
    EXPECT_TRUE(dst->CopyRect(src.get(), nullptr, &outside));
    EXPECT_TRUE(dst->CopyRect(src.get(), &edge, nullptr));
    EXPECT_TRUE(dst->CopyRect(src.get(), &bottom, nullptr));
    EXPECT_EQ(Pixels(*dst), before);
    EXPECT_FALSE(dst->CopyRect(nullptr, nullptr, nullptr));
}

TEST(CopyRectTest, OverlappingCopiesWithinOnePicture) {
    struct Case {
        int Type;
        ZRect From;
        ZPoint To;
    };
    // Moving rows 10 to 49 down to row 20 overwrites rows 20 to 49 while they are still to be
    // read, so the copy order matters; moving up needs the opposite order. The cases with a left
    // edge of 3 or 1 also shift sideways, which for small pixels means shifting bits within bytes.
    const Case cases[] = {
        {1, {0, 10, 30, 50}, {0, 0}},  {1, {0, 10, 30, 50}, {0, 20}}, {1, {3, 10, 25, 50}, {7, 12}},
        {0, {0, 10, 30, 50}, {0, 20}}, {0, {3, 10, 25, 50}, {1, 5}},  {2, {1, 10, 29, 50}, {0, 20}},
    };
    for (const auto& c : cases) {
        // Both pictures start out equal. Copying from the untouched one can't read a pixel already
        // overwritten, so it gives the result the overlapping copy must match.
        auto im = Noise(c.Type, 30, 60, 7), untouched = Noise(c.Type, 30, 60, 7);
        ASSERT_TRUE(im->CopyRect(im.get(), &c.To, &c.From));
        auto expected = Noise(c.Type, 30, 60, 7);
        ASSERT_TRUE(expected->CopyRect(untouched.get(), &c.To, &c.From));
        EXPECT_EQ(Pixels(*im), Pixels(*expected)) << c.Type << " to " << c.To.x << "," << c.To.y;
    }
}

TEST(CopyRectTest, WrappedSourceTilesTheDestination) {
    auto tile = Noise(1, 7, 5, 8), dst = Noise(1, 30, 20, 9);
    tile->EnableWrap(true);
    // The rectangle is larger than the 7 x 5 tile, so source coordinates wrap: destination (29,
    // 19) takes tile pixel (1, 4).
    const ZRect all{0, 0, 30, 20};
    ASSERT_TRUE(dst->CopyRect(tile.get(), nullptr, &all));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(ModelGet(*dst, x, y), ModelGet(*tile, x % 7, y % 5));
}

// A pixel of type 9 takes more bytes than one of type 3, so a length worked out from the source's
// pixels would run past the narrow rows. Only the return values are compared here, with and
// without wrapping.
TEST(CopyRectTest, SourceOfAnotherDepthNeverOverruns) {
    auto wide = Noise(9, 50, 10, 1), narrow = Noise(3, 50, 10, 2);
    const ZPoint at{3, 2};
    EXPECT_TRUE(narrow->CopyRect(wide.get(), &at, nullptr));
    wide->EnableWrap(true);
    const ZRect r{0, 0, 40, 5};
    EXPECT_TRUE(narrow->CopyRect(wide.get(), nullptr, &r));
}

TEST(BlendTest, WeightsZeroAndFullAndHalf) {
    auto src = Noise(1, 9, 4, 1), dst = Noise(1, 9, 4, 2);
    const auto before = Pixels(*dst);
    ASSERT_TRUE(BlendImage(dst.get(), src.get(), 255));
    EXPECT_EQ(Pixels(*dst), before);
    ASSERT_TRUE(BlendImage(dst.get(), src.get(), 0));
    EXPECT_EQ(Pixels(*dst), Pixels(*src));
    EXPECT_EQ(dst->Width(), 9);

    dst->Fill(0, 0);
    src->Fill(0xFFFFFF, 0);
    ASSERT_TRUE(BlendImage(dst.get(), src.get(), 128));
    for (uint64_t p : Pixels(*dst)) ASSERT_EQ(p, 127u * 0x010101);  // floor(255 x 127 / 255)
    EXPECT_FALSE(BlendImage(nullptr, src.get(), 10));
}

// Source and Destination are pixel values as ModelGet reads them, with the first byte in memory
// lowest.
struct RowCase {
    int Type;
    uint64_t Source, Destination;
    uint8_t Weight;
    uint64_t Expected;
};

TEST(BlendTest, BlendRowRulesPerType) {
    // Types 3, 0 and 2 can't mix values, so one whole pixel wins: the source at weight 128, the
    // destination at 129. The others mix each channel and round down: for type 7 at 128, 31 * 127
    // / 255 gives 15 and 63 * 127 / 255 gives 31. Type 8 clears its top byte when it mixes but
    // keeps the source's at weight 0.
    const RowCase cases[] = {
        {3, 10, 20, 128, 10},       {3, 10, 20, 129, 20},
        {0, 1, 0, 128, 1},          {0, 1, 0, 129, 0},
        {2, 5, 9, 100, 5},          {2, 5, 9, 200, 9},
        {5, 255, 0, 128, 127},      {5, 200, 100, 0, 200},  {5, 200, 100, 255, 100},
        {1, 0xFF0000, 0x0000FF, 128, 0x7F0080},
        {8, 0xAAFFFFFF, 0xBB000000, 128, 0x007F7F7F},      {8, 0xAAFFFFFF, 0xBB000000, 0, 0xAAFFFFFF},
        {6, 0x7FFF, 0x8000, 128, (15 << 10) | (15 << 5) | 15},
        {7, 0xFFFF, 0x0000, 128, (15 << 11) | (31 << 5) | 15},
        {9, 0xFFFF, 0, 128, 0xFFFF * 127 / 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " weight " << int(c.Weight));
        ZIsm im;
        ASSERT_TRUE(im.Create(c.Type, 3, 1, 0, nullptr, 0, 0, kStoreAny));
        ZIsm from;
        ASSERT_TRUE(from.Create(c.Type, 3, 1, 0, nullptr, 0, 0, kStoreAny));
        // Only the middle pixel is blended; the outer two show whether a write spills over, even
        // within a shared byte.
        for (int x = 0; x < 3; ++x) ModelSet(im, x, 0, c.Destination), ModelSet(from, x, 0, c.Source);
        std::vector<uint8_t> span(32), weights(3, c.Weight);
        ASSERT_TRUE(from.ReadSpan(1, 1, 0, span.data()));
        ASSERT_TRUE(im.BlendRow(1, 1, 0, span.data(), weights.data()));
        EXPECT_EQ(ModelGet(im, 1, 0), c.Expected);
        EXPECT_EQ(ModelGet(im, 0, 0), c.Destination);
        EXPECT_EQ(ModelGet(im, 2, 0), c.Destination);
    }
    // Type 10 can be created, but BlendRow must refuse it.
    ZIsm raw;
    ASSERT_TRUE(raw.Create(10, 3, 1, 0, nullptr, 0, 0, kStoreAny));
    uint8_t span[8] = {}, weights[3] = {};
    EXPECT_FALSE(raw.BlendRow(0, 2, 0, span, weights));
}

TEST(BlendTest, KernelsAgreeWithTheRuleForEveryWeight) {
    std::mt19937 random(4);
    std::vector<uint8_t> s(300), d(300), plain(340), streamed(340);
    for (auto& v : s) v = uint8_t(random());
    for (auto& v : d) v = uint8_t(random());
    for (unsigned weight = 0; weight <= 255; ++weight)
        for (size_t offset : {size_t(0), size_t(1), size_t(7), size_t(31)}) {
            // Runs from 200 to 296, so the tails left after whole vectors vary. It stays within
            // the 300 input bytes, and with the largest offset ends at 327 of 340.
            const size_t count = 200 + weight % 97;
            BlendBytesInto(plain.data() + offset, s.data(), d.data(), count, weight);
            BlendBytesIntoStreaming(streamed.data() + offset, s.data(), d.data(), count, weight);
            for (size_t i = 0; i < count; ++i) {
                ASSERT_EQ(plain[offset + i], (s[i] * (255 - weight) + d[i] * weight) / 255) << weight;
                ASSERT_EQ(streamed[offset + i], plain[offset + i]) << weight << " at " << offset;
            }
            // A fresh copy each time, because this kernel writes over its destination and d must
            // stay as it was for the next round.
            std::vector<uint8_t> inPlace(d);
            BlendBytesUniform(inPlace.data(), s.data(), count, weight);
            ASSERT_TRUE(std::equal(inPlace.begin(), inPlace.begin() + long(count), plain.begin() + long(offset)));
        }
}

TEST(BlendTest, PerPixelWeightsOnTrueColour) {
    auto dst = Noise(1, 5, 1, 1), src = Noise(1, 5, 1, 2);
    auto original = Noise(1, 5, 1, 1);
    std::vector<uint8_t> span(15);
    ASSERT_TRUE(src->ReadSpan(0, 4, 0, span.data()));
    // 1 and 254 sit beside the two ends, so a shortcut meant for 0 or 255 that reaches too far is
    // noticed.
    const uint8_t weights[5] = {0, 1, 128, 254, 255};
    ASSERT_TRUE(dst->BlendRow(0, 4, 0, span.data(), weights));
    for (int x = 0; x < 5; ++x)
        for (int c = 0; c < 3; ++c) {
            const unsigned s = (ModelGet(*src, x, 0) >> (8 * c)) & 0xFF, d = (ModelGet(*original, x, 0) >> (8 * c)) & 0xFF;
            EXPECT_EQ((ModelGet(*dst, x, 0) >> (8 * c)) & 0xFF, (s * (255 - weights[x]) + d * weights[x]) / 255);
        }
}

struct FillCase {
    int Type;
    uint32_t Value, High;
    uint64_t Pixel;
};

TEST(FillTest, ValuesPerDepth) {
    // For types 1 and 8 Fill takes the lowest byte as the pixel's highest, so 0x0000FF becomes
    // 0xFF0000. Type 0 follows High, not Value. Type 9 puts High above the 32 bits of Value, and
    // narrower pixels keep just the low bits.
    const FillCase cases[] = {
        {1, 0x000000FF, 0, 0xFF0000}, {1, 0xFF0000, 0, 0x0000FF}, {1, 0, 0, 0},
        {8, 0x00332211, 0, 0x112233}, {7, 0x1234ABCD, 0, 0xABCD},  {3, 0x1FF, 0, 0xFF},
        {2, 0x0A, 0, 0xA},            {0, 0, 1, 1},                {0, 0, 0, 0},
        {9, 0x44332211, 0x6655, 0x665544332211},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        auto im = Noise(c.Type, 7, 3, 4);
        ASSERT_TRUE(im->Fill(c.Value, c.High));
        for (uint64_t p : Pixels(*im)) ASSERT_EQ(p, c.Pixel);
    }
    ZIsm empty;
    EXPECT_FALSE(empty.Fill(0, 0));
}

TEST(LineTest, HorizontalLinesClip) {
    auto im = Noise(3, 100, 5, 1);
    ASSERT_TRUE(im->Fill(0, 0));
    // Both ends are inclusive and get clipped to 0 and 99. A row off the picture, as below,
    // succeeds and draws nothing.
    ASSERT_TRUE(im->HLine(-5, 500, 2, 9, 0));
    for (int x = 0; x < 100; ++x) EXPECT_EQ(ModelGet(*im, x, 2), 9u);
    EXPECT_TRUE(im->HLine(0, 99, -1, 7, 0));
    EXPECT_TRUE(im->HLine(0, 99, 5, 7, 0));
    for (int y : {0, 1, 3, 4})
        for (int x = 0; x < 100; ++x) EXPECT_EQ(ModelGet(*im, x, y), 0u);
}

// Unlike Fill, the lines don't swap bytes: 0xFF0000 reads back as 0xFF0000. For type 0 the bit
// comes from the first value, not the high one.
TEST(LineTest, LineValueIsMemoryOrder) {
    auto im = Noise(1, 4, 4, 1);
    ASSERT_TRUE(im->HLine(0, 3, 0, 0xFF0000, 0));
    ASSERT_TRUE(im->VLine(3, 0, 3, 0x00FF00, 0));
    EXPECT_EQ(ModelGet(*im, 0, 0), 0xFF0000u);  // bytes 0, 0, 255: red
    EXPECT_EQ(ModelGet(*im, 3, 2), 0x00FF00u);
    auto wide = Noise(9, 4, 2, 1);
    ASSERT_TRUE(wide->VLine(1, 0, 1, 0x44332211, 0x6655));
    EXPECT_EQ(ModelGet(*wide, 1, 1), 0x665544332211u);
    auto bits = Noise(0, 9, 3, 1);
    ASSERT_TRUE(bits->VLine(4, 0, 2, 1, 0));
    ASSERT_TRUE(bits->HLine(0, 8, 1, 0, 0));
    EXPECT_EQ(ModelGet(*bits, 4, 0), 1u);
    EXPECT_EQ(ModelGet(*bits, 4, 1), 0u);
}

TEST(LineTest, EllipsesStayInsideAndSymmetric) {
    struct Case {
        ZRect Rect;
        int Pixels;  // -1: just check the shape
    };
    // The first two are one pixel high or wide and must be filled completely, 20 and 30 pixels,
    // since right and bottom are exclusive.
    const Case cases[] = {{{2, 3, 22, 4}, 20}, {{5, 0, 6, 30}, 30}, {{3, 2, 23, 32}, -1}, {{0, 0, 7, 8}, -1}};
    for (const auto& c : cases) {
        auto im = Noise(5, 40, 40, 1);
        // Clears the noise first, so that a pixel of 200 can only come from the ellipse.
        ASSERT_TRUE(im->Fill(0, 0));
        ASSERT_TRUE(im->FillEllipse(&c.Rect, 200, 0));
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool on = ModelGet(*im, x, y) == 200;
                count += on;
                const bool inside = x >= c.Rect.left && x < c.Rect.right && y >= c.Rect.top && y < c.Rect.bottom;
                if (on) {
                    ASSERT_TRUE(inside) << x << "," << y;
                }
                if (inside) {
                    // Mirrors within the rectangle: with left 3 and right 23, column 3 pairs with
                    // 22.
                    const int mx = c.Rect.left + c.Rect.right - 1 - x, my = c.Rect.top + c.Rect.bottom - 1 - y;
                    ASSERT_EQ(on, ModelGet(*im, mx, y) == 200);
                    ASSERT_EQ(on, ModelGet(*im, x, my) == 200);
                }
            }
        if (c.Pixels >= 0) {
            EXPECT_EQ(count, c.Pixels);
        } else {
            const int cx = (c.Rect.left + c.Rect.right) / 2, cy = (c.Rect.top + c.Rect.bottom) / 2;
            EXPECT_EQ(ModelGet(*im, cx, cy), 200u);
            EXPECT_EQ(ModelGet(*im, c.Rect.left, c.Rect.top), 0u);
            EXPECT_EQ(ModelGet(*im, cx, c.Rect.top), 200u);  // the walk starts on the top row
        }
    }
}

}  // namespace
