// Slides read at a reduced size: the same target as a full read, whatever the size, the
// rounding of the reduced size or the EXIF turn; view size 3 and a larger view size read
// the file again at the size they need.
#include <algorithm>
#include <cstdlib>

#include "image/fixtures.h"
#include "show_fixture.h"

namespace {

struct ReducedCase {
    int Width, Height;  // as coded in the file
    int Orientation;    // EXIF; 0 for none
    int ViewSize;
    int ScreenHeight;
    int Scale;  // the eighths the reduced read decodes
};

// Reads `path` whole and for the view, prepares both, and checks they agree on every size.
void ExpectSameTarget(const std::string& path, const ReducedCase& c) {
    ZIsm full;
    ASSERT_TRUE(LoadWithCommonDecoder(full, path));
    const ZSize own{full.Width(), full.Height};
    ASSERT_TRUE(PreparePicture(full, c.ViewSize, c.ScreenHeight));

    ZIsm reduced;
    ReducedRead read = ReadForView(c.ViewSize, c.ScreenHeight);
    ASSERT_TRUE(LoadWithCommonDecoder(reduced, path, read));
    EXPECT_EQ(read.Scale, c.Scale);
    EXPECT_EQ((ZSize{read.OwnWidth, read.OwnHeight}), own);
    const ZSize target = ScaleTarget(c.ViewSize, c.ScreenHeight, own, own);
    if (c.Scale < 8) {  // the scaler always shrinks (or keeps) a reduced picture
        EXPECT_GE(reduced.Width(), target.Width);
        EXPECT_GE(reduced.Height, target.Height);
    }
    ASSERT_TRUE(PreparePicture(reduced, c.ViewSize, c.ScreenHeight, own));
    EXPECT_EQ(reduced.Width(), full.Width());
    EXPECT_EQ(reduced.Height, full.Height);

    // The JPEG plug-in's own entry points choose the same.
    ZJpegIsm fast(true);
    ReducedRead fastRead = ReadForView(c.ViewSize, c.ScreenHeight);
    ASSERT_TRUE(fast.LoadJpegFast(path, fastRead));
    EXPECT_EQ(fastRead.Scale, c.Scale);
    EXPECT_EQ(fast.Width(), (own.Width * c.Scale + 7) / 8);  // each side rounded up
    EXPECT_EQ(fast.Height, (own.Height * c.Scale + 7) / 8);
}

TEST_F(ShowTest, ReducedReadKeepsTheFullReadsTarget) {
    const ReducedCase cases[] = {
        {1600, 1200, 0, 1, 240, 1},  // target 160 x 120; 1/8 is 200 x 150
        {1283, 961, 0, 1, 240, 1},   // odd: 1/8 is 161 x 121 (rounded up) for 160 x 120
        {1279, 853, 0, 1, 240, 1},   // 1/8 is 159.9 x 106.6, rounded up to 160 x 107 for 160 x 106
        {1271, 853, 0, 1, 240, 2},   // 1/8 would be 159 wide: 1/4
        {1000, 700, 0, 1, 240, 2},   // 1/8 is 125 wide for 160: 1/4, 250 x 175
        {900, 880, 0, 1, 240, 2},    // nearly square, 128 x 126: 1/4
        {700, 500, 0, 2, 240, 4},    // 216 x 154: 1/2, 350 x 250
        {400, 300, 0, 2, 240, 8},    // 1/2 would be 200 wide for 216: whole
        {100, 80, 0, 1, 240, 8},     // smaller than its target: whole, then enlarged
        {1601, 1201, 0, 3, 240, 8},  // own size: always whole
        {961, 1283, 6, 1, 240, 1},   // turned: 1283 x 961 as shown, 1/8 rounded up
        {853, 1279, 8, 1, 240, 1},
        {853, 1271, 5, 1, 240, 2},
        {1201, 1599, 7, 1, 240, 1},  // turned to 1599 x 1201: 200 x 151 for 160 x 120
        {1599, 1201, 3, 0, 240, 1},  // upside down; view size 0: 80 x 60
        {1601, 999, 2, 2, 480, 4},   // mirrored; 432 x 270: 1/4 is 401 wide, 1/2 801 x 500
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " orientation " << c.Orientation
                                        << " view " << c.ViewSize);
        const std::string path = dir + "r.jpg";
        ASSERT_TRUE(fixtures::WriteJpeg(path, fixtures::Pattern(c.Width, c.Height), c.Width, c.Height, 90, c.Orientation));
        ExpectSameTarget(path, c);
    }
}

TEST_F(ShowTest, ReducedReadOfAGreyPictureStaysGrey) {
    const std::string path = dir + "g.jpg";
    ASSERT_TRUE(fixtures::WriteJpeg(path, fixtures::Pattern(1283, 961), 1283, 961, 90, 0, true));
    ZIsm grey;
    ReducedRead read = ReadForView(1, 240);
    ASSERT_TRUE(LoadWithCommonDecoder(grey, path, read));
    EXPECT_EQ(read.Scale, 1);
    EXPECT_EQ(grey.ImageType, ZISM_8BIT_GREY);
    EXPECT_EQ(grey.Width(), 161);
}

TEST_F(ShowTest, OtherFormatsAreReadWhole) {
    ZIsm picture;
    picture.Create(1, 1600, 1200, 0, nullptr, 0, 0, kStoreAny);
    const std::string path = dir + "b.bmp";
    ASSERT_TRUE(SaveBmp(picture, path));
    ReducedRead read = ReadForView(1, 240);
    ASSERT_TRUE(LoadWithCommonDecoder(picture, path, read));
    EXPECT_EQ(read.Scale, 8);
    EXPECT_EQ(picture.Width(), 1600);
}

// How far apart two pictures of one size are: the mean and the largest difference of a
// colour sample.
struct Difference {
    double Mean = 0;
    int Largest = 0;
};
Difference Compare(const ZIsm& a, const ZIsm& b) {
    Difference d;
    int64_t sum = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int shift = 0; shift < 24; shift += 8) {
                const int e = std::abs(int((ModelGet(a, x, y) >> shift) & 255) - int((ModelGet(b, x, y) >> shift) & 255));
                sum += e;
                d.Largest = std::max(d.Largest, e);
            }
    d.Mean = double(sum) / (3.0 * a.Width() * a.Height);
    return d;
}

// Blue across, green down, red in squares of 128 pixels: edges a shrink by up to 8 keeps
// sharp (the fixtures' 8-pixel squares would alias differently in every shrink).
std::vector<uint8_t> Squares(int width, int height) {
    std::vector<uint8_t> bgr = fixtures::Pattern(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bgr[(size_t(y) * width + x) * 3 + 2] = (x / 128 + y / 128) % 2 ? 220 : 30;
    return bgr;
}

// libwebp scales an opaque WebP while it decodes it (an area average of the decoded rows),
// so the picture read small is not the full read's pixels shrunk by the program: the
// picture shown from it has the full read's size and is within a few levels of it.
TEST_F(ShowTest, WebpReducedReadIsNearTheFullRead) {
    const struct {
        const char* Name;
        int Width, Height, Orientation, Quality;  // quality -1: lossless
        int ViewSize, ScreenHeight, Scale;
    } cases[] = {
        {"lossy", 1600, 1200, 0, 85, 1, 240, 1},
        {"lossy, odd sides rounded up", 1283, 961, 0, 85, 1, 240, 1},
        {"lossy at 1/4", 1000, 700, 0, 85, 1, 240, 2},
        {"lossy at 1/2", 700, 500, 0, 85, 2, 240, 4},
        {"lossy, turned", 961, 1283, 6, 85, 1, 240, 1},
        {"lossy, upside down", 1599, 1201, 3, 85, 0, 240, 1},
        {"lossless", 1600, 1200, 0, -1, 1, 240, 1},
        {"lossless, mirrored", 1601, 999, 2, -1, 2, 480, 4},
        {"own size: whole", 700, 500, 0, 85, 3, 240, 8},
        {"smaller than its target: whole", 100, 80, 0, 85, 1, 240, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir + "r.webp";
        ASSERT_TRUE(fixtures::WriteWebp(path, Squares(c.Width, c.Height), c.Width, c.Height, c.Orientation, false,
                                        c.Quality));
        ZIsm full;
        ASSERT_TRUE(LoadWithCommonDecoder(full, path));
        const ZSize own{full.Width(), full.Height};
        ASSERT_TRUE(PreparePicture(full, c.ViewSize, c.ScreenHeight));

        ZIsm reduced;
        ReducedRead read = ReadForView(c.ViewSize, c.ScreenHeight);
        ASSERT_TRUE(LoadWithCommonDecoder(reduced, path, read));
        EXPECT_EQ(read.Scale, c.Scale);
        EXPECT_EQ((ZSize{read.OwnWidth, read.OwnHeight}), own);
        EXPECT_EQ(reduced.Width(), (own.Width * read.Scale + 7) / 8);  // each side rounded up
        EXPECT_EQ(reduced.Height, (own.Height * read.Scale + 7) / 8);
        ASSERT_TRUE(PreparePicture(reduced, c.ViewSize, c.ScreenHeight, own));
        ASSERT_EQ(reduced.Width(), full.Width());
        ASSERT_EQ(reduced.Height, full.Height);
        const Difference d = Compare(reduced, full);
        if (c.Scale == 8) {
            EXPECT_EQ(d.Largest, 0);
        } else {
            // Softer edges: two area averages (libwebp's to the eighths, the program's to
            // the view) where the full read has one.
            EXPECT_LE(d.Mean, 3.0);
            EXPECT_LE(d.Largest, 64);
        }
    }
}

// Transparent WebPs are composed over black from their full-size rows: read whole, as before.
TEST_F(ShowTest, TransparentWebpIsReadWhole) {
    for (const int quality : {-1, 85}) {
        SCOPED_TRACE(quality);
        const std::string path = dir + "t.webp";
        ASSERT_TRUE(fixtures::WriteWebp(path, fixtures::Pattern(1600, 1200), 1600, 1200, 0, true, quality));
        ZIsm whole, forView;
        ASSERT_TRUE(LoadWithCommonDecoder(whole, path));
        ReducedRead read = ReadForView(1, 240);
        ASSERT_TRUE(LoadWithCommonDecoder(forView, path, read));
        EXPECT_EQ(read.Scale, 8);
        ASSERT_EQ(forView.Width(), 1600);
        EXPECT_EQ(Compare(forView, whole).Largest, 0);
        EXPECT_EQ(ModelGet(whole, 0, 600), 0u);  // transparent at the left: black
    }
}

// An album of two JPEGs of 1600 x 1200 and 1200 x 1600 (turned by EXIF).
class ReducedShowTest : public ShowTest {
public:
    void MakeJpegAlbum(const std::string& ini) {
        const std::vector<uint8_t> pattern = fixtures::Pattern(1600, 1200);
        ASSERT_TRUE(fixtures::WriteJpeg(dir + "a.jpg", pattern, 1600, 1200, 90));
        ASSERT_TRUE(fixtures::WriteJpeg(dir + "b.jpg", pattern, 1600, 1200, 90, 6));
        std::ofstream(dir + "album.lst") << "!" << dir << "a.jpg\n!" << dir << "b.jpg\n";
        std::ofstream(dir + "Brisu.ini") << ini;
        slides = std::make_unique<SlideList>(dir, "Brisu", platform);
        ASSERT_TRUE(slides->LoadList(dir + "album.lst"));
        core = std::make_unique<ShowCore>(*slides, platform, dir + "Brisu.ini", ExecutableFolder());
        platform.Core = core.get();
        ASSERT_TRUE(slides->CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return core.get(); }));
    }
    // The picture as the show would prepare it straight from the file for `viewSize`.
    void ExpectPreparedFromFile(const ZIsm& shown, const std::string& path, int viewSize) {
        ZIsm expected;
        ReducedRead read = ReadForView(viewSize, 240);
        ASSERT_TRUE(LoadWithCommonDecoder(expected, path, read));
        ASSERT_TRUE(PreparePicture(expected, viewSize, 240, {read.OwnWidth, read.OwnHeight}));
        ASSERT_EQ(shown.Width(), expected.Width());
        ASSERT_EQ(shown.Height, expected.Height);
        for (int y = 0; y < expected.Height; y += 7)
            for (int x = 0; x < expected.Width(); x += 7)
                ASSERT_EQ(ModelGet(shown, x, y), ModelGet(expected, x, y)) << x << "," << y;
    }
};

TEST_F(ReducedShowTest, ViewSizeThreeReadsWhole) {
    MakeJpegAlbum(kWipes + "[Mode]\nViewSize=3\n");
    Start();
    EXPECT_EQ(core->CurrentPicture->Width(), 1600);
    EXPECT_EQ(core->CurrentSize, (ZSize{1600, 1200}));
    EXPECT_EQ(core->NextSize, (ZSize{1200, 1600}));  // the turned picture's own size
    EXPECT_EQ(core->NextPicture->Height, 1600);
    ExpectPreparedFromFile(*core->CurrentPicture, dir + "a.jpg", 3);
}

TEST_F(ReducedShowTest, ALargerViewSizeReadsTheFileAgain) {
    MakeJpegAlbum(kWipes + "[Mode]\nViewSize=0\n");
    Start();
    // View size 0 on 240 rows: 80 x 60 from a 1/8 read, the sizes the file's own.
    ASSERT_EQ(core->CurrentPicture->Width(), 80);
    EXPECT_EQ(core->CurrentSize, (ZSize{1600, 1200}));
    EXPECT_EQ(core->NextSize, (ZSize{1200, 1600}));
    ShowSettings larger = core->Settings;
    larger.ViewSize = 2;  // 216 x 162: a 1/4 read, not the 80 x 60 pixels enlarged
    core->ApplySettings(larger, true);
    ExpectPreparedFromFile(*core->CurrentPicture, dir + "a.jpg", 2);
    ExpectPreparedFromFile(*core->Composition, dir + "a.jpg", 2);
    ExpectPreparedFromFile(*core->NextPicture, dir + "b.jpg", 2);
    ShowSettings own = core->Settings;
    own.ViewSize = 3;
    core->ApplySettings(own, true);
    ExpectPreparedFromFile(*core->CurrentPicture, dir + "a.jpg", 3);
    ExpectPreparedFromFile(*core->NextPicture, dir + "b.jpg", 3);
    // Back to a smaller size: the pixels held are shrunk, as before.
    ShowSettings smaller = core->Settings;
    smaller.ViewSize = 1;
    core->ApplySettings(smaller, true);
    EXPECT_EQ(core->CurrentPicture->Width(), 160);
    EXPECT_EQ(core->NextPicture->Height, 160);
}

TEST_F(ReducedShowTest, AViewSizeChangeDuringTheLeaveEffectRereadsTheComingPicture) {
    MakeJpegAlbum(kWipes + "[Mode]\nViewSize=0\n");
    Start();
    // In the leave effect the list has already moved on to the slide coming in.
    platform.Hook[platform.Pumps + 3] = [&] {
        ASSERT_EQ(core->Phase, 2);
        ShowSettings larger = core->Settings;
        larger.ViewSize = 2;
        core->ApplySettings(larger, true);
    };
    Tick();
    EXPECT_EQ(core->CurrentSize, (ZSize{1200, 1600}));
    ExpectPreparedFromFile(*core->CurrentPicture, dir + "b.jpg", 2);
}

}  // namespace
