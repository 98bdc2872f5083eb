// A slide read as the show reads it, with ColourManagement on (the file's Display P3
// profile honoured) and off (the stored pixels, those of the file without the profile).
#include <gtest/gtest.h>

#include "image/colour/colour_profiles.h"
#include "image/fixtures.h"
#include "picture_colour.h"
#include "reader/slide_read.h"
#include "temp_folder_test.h"

namespace {

std::vector<uint8_t> Rows(const ZIsm& picture) {
    std::vector<uint8_t> bgr(size_t(picture.Width()) * picture.Height * 3);
    for (int y = 0; y < picture.Height; ++y) picture.ReadSpanRGB(0, picture.Width() - 1, y, &bgr[size_t(y) * picture.Width() * 3]);
    return bgr;
}

class ColourRead : public TempFolderTest {};

// `plain` with a Display P3 profile in an APP2 segment after its start of image.
std::vector<uint8_t> WithDisplayP3(const std::vector<uint8_t>& plain) {
    const std::vector<uint8_t> profile = colour_fixtures::DisplayP3Profile();
    std::vector<uint8_t> tagged(plain.begin(), plain.begin() + 2);
    const size_t length = profile.size() + 16;
    const uint8_t head[] = {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length), 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F',
                            'I', 'L', 'E', 0, 1, 1};
    tagged.insert(tagged.end(), head, head + sizeof head);
    tagged.insert(tagged.end(), profile.begin(), profile.end());
    tagged.insert(tagged.end(), plain.begin() + 2, plain.end());
    return tagged;
}

// Smooth ramps in all three channels over levels 96-160, colours that Display P3 and sRGB
// both hold: averaging before or after the transform gives nearly the same levels. (Colours
// outside sRGB are clipped by the transform, and clipping before averaging differs.)
std::vector<uint8_t> Ramps(int width, int height) {
    std::vector<uint8_t> bgr(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bgr[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(96 + x * 64 / (width - 1));
            p[1] = uint8_t(96 + y * 64 / (height - 1));
            p[2] = uint8_t(96 + (x + y) * 64 / (width + height - 2));
        }
    return bgr;
}

TEST_F(ColourRead, TheSettingDecidesWhetherTheProfileIsHonoured) {
    const int w = 64, h = 48;
    ASSERT_TRUE(fixtures::WriteJpeg(dir + "plain.jpg", fixtures::Pattern(w, h), w, h, 95));
    ASSERT_TRUE(fixtures::WriteBytes(dir + "p3.jpg", WithDisplayP3(fixtures::ReadBytes(dir + "plain.jpg"))));
    for (bool jpegRoute : {false, true}) {
        SCOPED_TRACE(jpegRoute ? "JPEG route" : "common decoder");
        SlideReadParams params;
        params.ViewSize = 3;  // the photo's own size: no scaling between the two
        params.ScreenHeight = 1080;
        params.UseJpegRoute = jpegRoute;
        ZJpegIsm on(jpegRoute), off(jpegRoute), untagged(jpegRoute);
        ZSize size;
        ASSERT_TRUE(ReadSlidePicture(on, dir + "p3.jpg", params, size));
        ASSERT_TRUE(ReadSlidePicture(untagged, dir + "plain.jpg", params, size));
        params.ManageColour = false;
        ASSERT_TRUE(ReadSlidePicture(off, dir + "p3.jpg", params, size));
        EXPECT_EQ(Rows(off), Rows(untagged));
        EXPECT_GT(colour_fixtures::MostApart(Rows(on), Rows(off)), 5);
    }
}

// A slide whose read has more pixels than its view is brought to sRGB after the scaling,
// on the view's pixels: exactly the stored pixels scaled and then converted, and within 2
// levels of converting them before. One read with fewer pixels than its view is
// converted first, exactly as before; an untagged one is untouched.
TEST_F(ColourRead, ColoursAreConvertedOnTheFewerPixels) {
    struct Case {
        int Width, Height;
        bool Tagged;
        bool ConvertedAfterScaling;
    } const cases[] = {
        {600, 450, true, true},    // read at 4/8 (300 x 225) for a 160 x 120 view
        {100, 76, true, false},    // read whole and enlarged to 160 x 122
        {600, 450, false, false},  // no profile: nothing to convert
    };
    for (const Case& c : cases)
        for (bool jpegRoute : {false, true}) {
            SCOPED_TRACE(std::to_string(c.Width) + (c.Tagged ? " tagged" : " plain") + (jpegRoute ? ", JPEG route" : ""));
            const std::string path = dir + "slide.jpg";
            ASSERT_TRUE(fixtures::WriteJpeg(path, Ramps(c.Width, c.Height), c.Width, c.Height, 95));
            if (c.Tagged) ASSERT_TRUE(fixtures::WriteBytes(path, WithDisplayP3(fixtures::ReadBytes(path))));
            auto load = [&](ZJpegIsm& picture, ReducedRead& read) {
                return jpegRoute ? picture.LoadJpegFast(path, read) : LoadWithCommonDecoder(picture, path, read);
            };
            SlideReadParams params;
            params.ViewSize = 1;
            params.ScreenHeight = 240;
            params.UseJpegRoute = jpegRoute;
            ZJpegIsm shown(jpegRoute);
            ZSize size;
            ASSERT_TRUE(ReadSlidePicture(shown, path, params, size));
            // Converted as soon as it is read, as the decoders do by themselves.
            ZJpegIsm early(jpegRoute);
            ReducedRead read = ReadForView(1, 240);
            ASSERT_TRUE(load(early, read));
            ASSERT_TRUE(PreparePicture(early, 1, 240, {read.OwnWidth, read.OwnHeight}));
            // The stored pixels, scaled and then converted.
            ZJpegIsm late(jpegRoute);
            read.ManageColour = false;
            ASSERT_TRUE(load(late, read));
            EXPECT_EQ(read.Colour.Kind, c.Tagged ? ColourKind::Profile : ColourKind::None);
            ASSERT_TRUE(ScalePicture(late, 1, 240, {read.OwnWidth, read.OwnHeight}));
            EXPECT_EQ(BringToSrgb(late, read.Colour), c.Tagged);
            DrawFrame(late);
            ASSERT_EQ(shown.Width(), late.Width());
            ASSERT_EQ(shown.Height, late.Height);
            if (c.ConvertedAfterScaling) {
                EXPECT_LT(int64_t(shown.Width()) * shown.Height, int64_t(read.OwnWidth) * read.OwnHeight * read.Scale * read.Scale / 64);
                EXPECT_EQ(Rows(shown), Rows(late));
                EXPECT_NE(Rows(shown), Rows(early));  // the order tells in the last bits
                EXPECT_LE(colour_fixtures::MostApart(Rows(shown), Rows(early)), 2);
            } else {
                EXPECT_EQ(Rows(shown), Rows(early));
            }
        }
}

}  // namespace
