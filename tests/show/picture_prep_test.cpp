/*
 * Checks how a slide picture is sized for the screen and given its white frame. ScaleTarget is
 * tested as plain arithmetic against a table, then PreparePicture is run on flat-coloured
 * pictures, whose pixels are read back through ModelGet. A flat fill makes the frame easy to tell
 * from the picture and is unchanged by scaling.
 */
#include <gtest/gtest.h>

#include "image/pixel_model.h"
#include "picture_prep.h"

namespace {

struct TargetCase {
    int ViewSize;
    ZSize Picture;
    ZSize Target;
};

TEST(PicturePrepTest, TargetSizes) {
    const TargetCase cases[] = {
        {1, {1600, 1200}, {512, 384}},  // ratio 1.33: the longer side is 768 x 2 / 3
        {1, {1000, 1000}, {410, 410}},  // nearly square: 512 x 4 / 5 = 409, made even
        {0, {300, 1000}, {76, 256}},    // portrait: the longer side is 768 / 3
        {2, {1000, 800}, {692, 552}},   // ratio exactly 1.25 is not nearly square: 691, made even
        {2, {999, 800}, {552, 442}},    // ratio 1.249: 691 x 4 / 5 = 552, 552 x 800 / 999 = 442
        {0, {801, 1000}, {164, 204}},   // 0.801 is nearly square: 256 x 4 / 5 = 204
        {1, {5000, 1}, {512, 2}},       // a very long picture keeps a row, made even
        {3, {123, 45}, {124, 46}},      // own size, made even
    };
    for (const auto& c : cases) {
        // Only view size 3 takes its result from the own size, so the other cases pass an empty
        // one.
        const ZSize own = c.ViewSize == 3 ? c.Picture : ZSize{};
        EXPECT_EQ(ScaleTarget(c.ViewSize, 768, c.Picture, own), c.Target)
            << c.ViewSize << " " << c.Picture.Width << "x" << c.Picture.Height;
    }
}

TEST(PicturePrepTest, PrepareScalesAndFrames) {
    ZIsm picture;
    ASSERT_TRUE(picture.Create(5, 400, 300, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(picture.Fill(60, 0));
    ASSERT_TRUE(PreparePicture(picture, 1, 768));
    ASSERT_EQ(picture.ImageType, 1);
    ASSERT_EQ(picture.Width(), 512);
    ASSERT_EQ(picture.Height, 384);
    // Two rings, one pixel wide each: the second runs from 1 to 510 across and from 1 to 382 down.
    for (int i = 0; i < 2; ++i) {
        for (int x = i; x < 512 - i; ++x) {
            EXPECT_EQ(ModelGet(picture, x, i), 0xFFFFFFu);
            EXPECT_EQ(ModelGet(picture, x, 383 - i), 0xFFFFFFu);
        }
        for (int y = i; y < 384 - i; ++y) {
            EXPECT_EQ(ModelGet(picture, i, y), 0xFFFFFFu);
            EXPECT_EQ(ModelGet(picture, 511 - i, y), 0xFFFFFFu);
        }
    }
    EXPECT_EQ(ModelGet(picture, 2, 2), 60u * 0x010101);
    EXPECT_EQ(ModelGet(picture, 256, 200), 60u * 0x010101);
}

TEST(PicturePrepTest, OwnSizeOnlyFramesAndTinyPicturesAreSafe) {
    ZIsm picture;
    ASSERT_TRUE(picture.Create(1, 7, 5, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(picture.Fill(0, 0));
    ASSERT_TRUE(PreparePicture(picture, 3, 768));
    // Still odd: at own size the picture is framed without being scaled to an even width.
    EXPECT_EQ(picture.Width(), 7);
    EXPECT_EQ(ModelGet(picture, 1, 1), 0xFFFFFFu);
    // A frame two pixels wide leaves 3 x 1 pixels of a 7 x 5 picture, and this is the first of
    // them.
    EXPECT_EQ(ModelGet(picture, 2, 2), 0u);
    ZIsm dot;
    ASSERT_TRUE(dot.Create(1, 1, 1, 0, nullptr, 0, 0, kStoreAny));
    // The frame is wider than this one-pixel picture, so the bytes ahead of the pixels are kept to
    // show that drawing it does not spill into them.
    const std::vector<uint8_t> header(dot.DataBlock->Data, dot.DataBlock->Data + dot.BitsOffset);
    ASSERT_TRUE(PreparePicture(dot, 3, 768));
    EXPECT_EQ(ModelGet(dot, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(header, std::vector<uint8_t>(dot.DataBlock->Data, dot.DataBlock->Data + dot.BitsOffset));
}

}  // namespace
