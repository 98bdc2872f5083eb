// A slide read as the show reads it, with ColourManagement on (the file's Display P3
// profile honoured) and off (the stored pixels, those of the file without the profile).
#include <gtest/gtest.h>

#include "image/colour/colour_profiles.h"
#include "image/fixtures.h"
#include "reader/slide_read.h"
#include "temp_folder_test.h"

namespace {

std::vector<uint8_t> Rows(const ZIsm& picture) {
    std::vector<uint8_t> bgr(size_t(picture.Width()) * picture.Height * 3);
    for (int y = 0; y < picture.Height; ++y) picture.ReadSpanRGB(0, picture.Width() - 1, y, &bgr[size_t(y) * picture.Width() * 3]);
    return bgr;
}

class ColourRead : public TempFolderTest {};

TEST_F(ColourRead, TheSettingDecidesWhetherTheProfileIsHonoured) {
    const int w = 64, h = 48;
    ASSERT_TRUE(fixtures::WriteJpeg(dir + "plain.jpg", fixtures::Pattern(w, h), w, h, 95));
    const std::vector<uint8_t> plain = fixtures::ReadBytes(dir + "plain.jpg"), profile = colour_fixtures::DisplayP3Profile();
    std::vector<uint8_t> tagged(plain.begin(), plain.begin() + 2);
    const size_t length = profile.size() + 16;
    const uint8_t head[] = {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length), 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F',
                            'I', 'L', 'E', 0, 1, 1};
    tagged.insert(tagged.end(), head, head + sizeof head);
    tagged.insert(tagged.end(), profile.begin(), profile.end());
    tagged.insert(tagged.end(), plain.begin() + 2, plain.end());
    ASSERT_TRUE(fixtures::WriteBytes(dir + "p3.jpg", tagged));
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

}  // namespace
