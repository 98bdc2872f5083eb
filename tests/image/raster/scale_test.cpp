/*
 * Checks the scaler from its weight tables up to whole pictures. Sources are filled pixel by pixel
 * or at random, scaled into a destination, and read back for comparison with hand-worked numbers
 * or with a plain area average computed in the test. The destination must be created before
 * scaling, because its own type and size say what the result will be. Random sources come from
 * fixed seeds, so a failing trial comes back on the next run.
 */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel_model.h"
#include "weights.h"
#include "zism.h"

namespace {

// Values go in row by row, so pixel (x, y) takes values[y * width + x], and the list must hold at
// least width * height of them. A helper that returns a value cannot use ASSERT, hence the EXPECT.
std::unique_ptr<ZIsm> Grey(int width, int height, const std::vector<int>& values) {
    auto im = std::make_unique<ZIsm>();
    EXPECT_TRUE(im->Create(5, width, height, 0, nullptr, 0, 0, kStoreAny));
    for (int i = 0; i < width * height; ++i) ModelSet(*im, i % width, i / width, uint64_t(values[size_t(i)]));
    return im;
}

// Reads in the same order as Grey writes, so a list can be compared directly with the one a
// picture was made from.
std::vector<int> Levels(const ZIsm& im) {
    std::vector<int> out;
    for (int y = 0; y < im.Height; ++y)
        for (int x = 0; x < im.Width(); ++x) out.push_back(int(ModelGet(im, x, y) & 0xFF));
    return out;
}

// Runs the complete path on a type 5 picture; a height of 1 on both sides isolates the horizontal
// walk and a width of 1 the vertical one.
std::vector<int> ScaleGrey(int w, int h, const std::vector<int>& values, int toW, int toH) {
    auto from = Grey(w, h, values);
    ZIsm to;
    EXPECT_TRUE(to.Create(5, toW, toH, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_TRUE(to.Scale(from.get()));
    return Levels(to);
}

TEST(WeightsTest, WorkedExamples) {
    ZWeights reduce;
    BuildWeights(3, 2, reduce);
    // For 3 to 2 a source pixel is 2 units wide and a destination pixel 3. The first destination
    // takes 2 units of source 0 and 1 of source 1; the second takes the other unit of source 1 and
    // 2 of source 2. Advance 1 marks the entry that completes a destination pixel.
    EXPECT_EQ(std::vector<int32_t>(reduce.A.begin(), reduce.A.begin() + 4), (std::vector<int32_t>{2, 1, 1, 2}));
    EXPECT_EQ(std::vector<int32_t>(reduce.Advance.begin(), reduce.Advance.begin() + 4), (std::vector<int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(reduce.A.size(), 6u);
    // The table is longer than the four entries in use, and the first one past them is zero.
    EXPECT_EQ(reduce.A[4], 0);

    ZWeights grow;
    BuildWeights(2, 5, grow);
    // For 2 to 5 the position grows by 2 per entry. At the fourth entry it goes from 4 to 6 and
    // passes 5, so the walk moves to the next source pixel after it.
    EXPECT_EQ(std::vector<int32_t>(grow.Advance.begin(), grow.Advance.begin() + 5), (std::vector<int32_t>{0, 0, 0, 1, 0}));
    EXPECT_EQ(std::vector<int32_t>(grow.A.begin(), grow.A.begin() + 5), (std::vector<int32_t>{5, 5, 3, 1, 5}));
    // B is the share of the following source pixel. The last entry has no following pixel, so it
    // keeps weight 5 on its own and 0 on the other.
    EXPECT_EQ(std::vector<int32_t>(grow.B.begin(), grow.B.begin() + 5), (std::vector<int32_t>{0, 0, 2, 4, 0}));

    // An exact end of a source pixel gives an entry of weight 0 that moves on.
    ZWeights half;
    BuildWeights(4, 2, half);
    EXPECT_EQ(std::vector<int32_t>(half.A.begin(), half.A.begin() + 5), (std::vector<int32_t>{2, 2, 0, 2, 2}));
    // Source 1 is used up just as destination 0 fills. A walk goes to the next source only on
    // Advance 0, so without the extra entry destination 1 would start by reading source 1 again.
    EXPECT_EQ(std::vector<int32_t>(half.Advance.begin(), half.Advance.begin() + 5), (std::vector<int32_t>{0, 1, 0, 0, 1}));
}

TEST(WeightsTest, SteepRampBeyondSixTimes) {
    // 2 -> 13: ramp weights 0, 2, ..., 12 become (8 B - 13) / 6, clamped; the tail repeats
    // the last source pixel.
    ZWeights grow;
    BuildWeights(2, 13, grow);
    // Ramp weight 2 gives (16 - 13) / 6 = 0, weight 4 gives (32 - 13) / 6 = 3, and weight 12 gives
    // 83 / 6 = 13, which is already the next pixel in full.
    const std::vector<int32_t> b = {0, 0, 0, 0, 0, 3, 5, 8, 11, 13, 0, 0, 0};
    const std::vector<int32_t> advance = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<int32_t>(grow.B.begin(), grow.B.begin() + 13), b);
    EXPECT_EQ(std::vector<int32_t>(grow.Advance.begin(), grow.Advance.begin() + 13), advance);
    // The two weights must share out exactly 13, or a flat picture would change its level.
    for (int e = 0; e < 13; ++e) EXPECT_EQ(grow.A[size_t(e)] + grow.B[size_t(e)], 13);
}

TEST(ScaleTest, WorkedExamplesOfTheWalks) {
    // Horizontal results are rounded, vertical ones truncated.
    EXPECT_EQ(ScaleGrey(3, 1, {0, 90, 180}, 2, 1), (std::vector<int>{30, 150}));
    // (2 * 0 + 1 * 90) / 3 = 30 and (1 * 90 + 2 * 180) / 3 = 150. Both divide evenly, so rounding
    // plays no part here.
    EXPECT_EQ(ScaleGrey(1, 3, {0, 90, 180}, 1, 2), (std::vector<int>{30, 150}));
    EXPECT_EQ(ScaleGrey(3, 1, {0, 2, 0}, 2, 1), (std::vector<int>{1, 1}));
    // The sum is 2 of 3 for both pixels: truncated it is 0, while the horizontal walk above adds 1
    // first and gets 3 / 3 = 1.
    EXPECT_EQ(ScaleGrey(1, 3, {0, 2, 0}, 1, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(ScaleGrey(2, 1, {0, 100}, 5, 1), (std::vector<int>{0, 0, 40, 80, 100}));
    EXPECT_EQ(ScaleGrey(1, 2, {0, 100}, 1, 5), (std::vector<int>{0, 0, 40, 80, 100}));
    EXPECT_EQ(ScaleGrey(2, 1, {0, 101}, 5, 1), (std::vector<int>{0, 0, 40, 81, 101}));
    // The fourth pixel is 4 * 101 / 5 = 80.8, which separates 81 across from 80 down.
    EXPECT_EQ(ScaleGrey(1, 2, {0, 101}, 1, 5), (std::vector<int>{0, 0, 40, 80, 101}));
    EXPECT_EQ(ScaleGrey(1, 1, {77}, 6, 3), std::vector<int>(18, 77));
    // Across, the rows become 15, 35 and 55, 75; down, those average to 35 and 55.
    EXPECT_EQ(ScaleGrey(4, 2, {10, 20, 30, 40, 50, 60, 70, 80}, 2, 1), (std::vector<int>{35, 55}));
}

TEST(ScaleTest, EqualSizeIsAnExactCopyWithTheTable) {
    RGBQUAD table[256];
    DefaultPalette(3, table);
    table[7] = RGBQUAD{1, 2, 3, 0};
    ZIsm from;
    ASSERT_TRUE(from.Create(3, 6, 4, 256, table, 0, 0, kStoreAny));
    FillRandom(from, 2);
    ZIsm to;
    // Created without a colour table, so the entry checked below can only have come from the
    // source.
    ASSERT_TRUE(to.Create(3, 6, 4, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(to.Scale(&from));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(ModelGet(to, x, y), ModelGet(from, x, y));
    EXPECT_EQ(to.Palette[7].rgbRed, 3);
    // Comparing the whole blocks also covers any bytes that lie past the last pixel of a row.
    EXPECT_EQ(std::memcmp(to.DataBlock->Data, from.DataBlock->Data, to.DataBlock->Size), 0);
}

// Palette indexes are picked, not averaged, since a number between two indexes may be an unrelated
// colour. From 5 to 3 the picks are pixels 0, 2 and 4, which hold 1, 3 and 5.
TEST(ScaleTest, NearestForColourPalettes) {
    for (int type : {3, 2}) {
        ZIsm from;
        ASSERT_TRUE(from.Create(type, 5, 1, 0, nullptr, 0, 0, kStoreAny));
        for (int x = 0; x < 5; ++x) ModelSet(from, x, 0, uint64_t(x + 1));
        ZIsm to;
        ASSERT_TRUE(to.Create(type, 3, 1, 0, nullptr, 0, 0, kStoreAny));
        ASSERT_TRUE(to.Scale(&from));
        EXPECT_EQ(ModelGet(to, 0, 0), 1u);
        EXPECT_EQ(ModelGet(to, 1, 0), 3u);
        EXPECT_EQ(ModelGet(to, 2, 0), 5u);

        ZIsm four;
        ASSERT_TRUE(four.Create(type, 4, 4, 0, nullptr, 0, 0, kStoreAny));
        // A pixel holds its own position, x + 4 * y, so a value read back tells which source pixel
        // was taken. The largest is 15, which still fits the mask for type 2.
        for (int i = 0; i < 16; ++i) ModelSet(four, i % 4, i / 4, uint64_t(i % 4 + 4 * (i / 4)) & (type == 2 ? 15 : 255));
        ZIsm three;
        ASSERT_TRUE(three.Create(type, 3, 3, 0, nullptr, 0, 0, kStoreAny));
        ASSERT_TRUE(three.Scale(&four));
        // The source pixels under the destination centres: (2 * x + 1) * 4 / 6 gives 0, 2 and 3.
        const int picks[3] = {0, 2, 3};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(ModelGet(three, x, y), uint64_t(picks[x] + 4 * picks[y]));
    }
}

TEST(ScaleTest, TypeRule) {
    ZIsm grey, bits, colour, palette;
    ASSERT_TRUE(grey.Create(5, 4, 4, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(bits.Create(0, 8, 8, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(colour.Create(1, 8, 8, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(palette.Create(3, 4, 4, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_TRUE(grey.Scale(&bits));
    // Same sizes as the accepted call above, so the source type alone decides the refusal.
    EXPECT_FALSE(grey.Scale(&colour));
    EXPECT_FALSE(palette.Scale(&colour));
    EXPECT_TRUE(colour.Scale(&palette));
    EXPECT_FALSE(colour.Scale(nullptr));
}

// Source and destination have equal sizes, so no blending hides a wrong colour conversion. The
// reference is what the source itself reports as RGB, 7 pixels of 3 bytes in a row.
TEST(ScaleTest, TrueColourFromEveryType) {
    for (int type : {0, 2, 3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(type);
        ZIsm from;
        ASSERT_TRUE(from.Create(type, 7, 5, 0, nullptr, 0, 0, kStoreAny));
        FillRandom(from, uint32_t(type));
        ZIsm to;
        ASSERT_TRUE(to.Create(1, 7, 5, 0, nullptr, 0, 0, kStoreAny));
        ASSERT_TRUE(to.Scale(&from));
        std::vector<uint8_t> expected(21), got(21);
        for (int y = 0; y < 5; ++y) {
            ASSERT_TRUE(from.ReadSpanRGB(0, 6, y, expected.data()));
            ASSERT_TRUE(to.ReadSpanRGB(0, 6, y, got.data()));
            EXPECT_EQ(got, expected);
        }
    }
}

TEST(ScaleTest, ShrinkAndGrowAgreeWithASimpleModel) {
    // Area average: every destination pixel is the overlap-weighted mean of the source.
    std::mt19937 random(3);
    for (int trial = 0; trial < 20; ++trial) {
        // n stays between 1 and N - 1, so each trial shrinks.
        const int N = 2 + int(random() % 40), n = 1 + int(random() % (N - 1));
        std::vector<int> row(N, 0);
        for (auto& v : row) v = int(random() % 256);
        const auto got = ScaleGrey(N, 1, row, n, 1);
        for (int j = 0; j < n; ++j) {
            int64_t sum = 0;
            for (int i = 0; i < N; ++i) {
                // In units where a source pixel is n wide and a destination pixel N wide, both
                // rows are N * n long. For 3 to 2, source 1 covers 2 to 4 and destination 0 covers
                // 0 to 3, an overlap of 1.
                const int64_t overlap = std::max<int64_t>(0, std::min<int64_t>((i + 1) * n, (j + 1) * N) -
                                                                  std::max<int64_t>(i * n, j * N));
                sum += overlap * row[size_t(i)];
            }
            // The overlaps of one destination pixel add up to N, hence the division by N; N / 2
            // rounds to nearest.
            ASSERT_EQ(got[size_t(j)], (sum + N / 2) / N) << N << "->" << n;
        }
    }
}

TEST(ScaleTest, TrueColourShrinkAgreesWithTheModelPerChannel) {
    std::mt19937 random(8);
    for (int trial = 0; trial < 30; ++trial) {
        // Short rows, and long ones (the lane division takes sources of 1024 pixels and more).
        const int N = trial < 20 ? 2 + int(random() % 60) : 1024 + int(random() % 5000);
        // N is at least 2, so the modulus is never zero and n is less than N.
        const int n = 1 + int(random() % std::min(N - 1, 300));
        ZIsm from, to;
        ASSERT_TRUE(from.Create(1, N, 1, 0, nullptr, 0, 0, kStoreAny));  // one row: the last in memory
        FillRandom(from, random());
        ASSERT_TRUE(to.Create(1, n, 1, 0, nullptr, 0, 0, kStoreAny));
        ASSERT_TRUE(to.Scale(&from));
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < 3; ++c) {
                int64_t sum = 0;
                for (int i = 0; i < N; ++i) {
                    const int64_t overlap = std::max<int64_t>(0, std::min<int64_t>((i + 1) * n, (j + 1) * N) -
                                                                      std::max<int64_t>(i * n, j * N));
                    // Colour channels are averaged separately, each taken from its own byte of the
                    // pixel value.
                    sum += overlap * int64_t((ModelGet(from, i, 0) >> (8 * c)) & 0xFF);
                }
                ASSERT_EQ(int64_t((ModelGet(to, j, 0) >> (8 * c)) & 0xFF), (sum + N / 2) / N) << N << "->" << n;
            }
    }
}

TEST(ScaleTest, TrueColourShrinkOfAPhotoSizedPicture) {
    ZIsm from;
    ASSERT_TRUE(from.Create(1, 601, 401, 0, nullptr, 0, 0, kStoreAny));
    // A colour reference keeps red in its low byte while the pixel value keeps blue there, so this
    // fill reads back as 0x996633.
    ASSERT_TRUE(from.Fill(0x00336699, 0));
    ZIsm to;
    ASSERT_TRUE(to.Create(1, 72, 48, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(to.Scale(&from));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 72; ++x) ASSERT_EQ(ModelGet(to, x, y), 0x996633u);  // a flat picture stays flat
}

}  // namespace
