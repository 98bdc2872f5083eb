// A folder album on the show: the captions come from the photos' own data, the file name
// stands in for a missing title, and a list takes the photos' captions only when asked.
#include <exiv2/exiv2.hpp>

#include "image/fixtures.h"
#include "show_fixture.h"

namespace {

class PhotoShowTest : public ShowTest {
public:
    void Photo(const std::string& name, const char* title, const char* date, const char* memo) {
        const std::string path = dir + name;
        ASSERT_TRUE(fixtures::WriteJpeg(path, fixtures::Pattern(40, 30), 40, 30, 90));
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData exif;
        if (title) exif["Exif.Image.ImageDescription"] = title;
        if (date) exif["Exif.Photo.DateTimeOriginal"] = date;
        if (memo) exif["Exif.Photo.UserComment"] = std::string("charset=Ascii ") + memo;
        image->setExifData(exif);
        image->writeMetadata();
    }
    void Play(const std::vector<std::string>& names, const std::string& ini) {
        std::ofstream(dir + "Brisu.ini") << ini;
        slides = std::make_unique<SlideList>(dir, "Brisu", platform);
        ASSERT_TRUE(slides->LoadNamed(names, {}, nullptr));
        core = std::make_unique<ShowCore>(*slides, platform, dir + "Brisu.ini", ExecutableFolder());
        platform.Core = core.get();
        ASSERT_TRUE(slides->CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return core.get(); }));
        Start();
    }
    std::string TopLine() { return core->DrawCaptions().Title.Text; }
    std::string MemoLine() { return core->DrawCaptions().Memo.Text; }
};

const std::string kPlain = "[Mode]\nPlaySpeed=3\n[Effect]\nInEffect=0\nOutEffect=0\n";

TEST_F(PhotoShowTest, AFolderShowsThePhotosOwnCaptions) {
    mkdir((dir + "album").c_str(), 0755);
    Photo("album/img10.jpg", "OLYMPUS DIGITAL CAMERA", nullptr, nullptr);
    Photo("album/img2.jpg", "Al mare", "2026:12:18 14:05:33", "Il primo bagno");
    Play({dir + "album"}, kPlain);
    ASSERT_EQ(slides->ItemCount(), 2);
    EXPECT_EQ(TopLine(), "Al mare  -  18 dicembre 2026");
    EXPECT_EQ(MemoLine(), "Il primo bagno");
    core->OnKeyDown(KeyRight);
    // A placeholder is no title: the file name stands in; no date is made up.
    EXPECT_EQ(TopLine(), "img10");
    EXPECT_EQ(MemoLine(), "");
    // The time of day with ShowTime.
    core->Settings.ShowTime = 1;
    core->OnKeyDown(KeyLeft);
    EXPECT_EQ(TopLine(), "Al mare  -  18 dicembre 2026, ore 14:05");
}

TEST_F(PhotoShowTest, AListTakesThePhotosCaptionsOnlyWhenAsked) {
    Photo("a.jpg", "Dal file", "2026:08:01 10:00:00", "Memo dal file");
    std::ofstream(dir + "album.lst") << "!" << dir << "a.jpg\n@Dalla lista\n!" << dir << "a.jpg\n";
    Play({dir + "album.lst"}, kPlain);
    EXPECT_EQ(TopLine(), "Dalla lista");  // as stored lists have always shown
    core->OnKeyDown(KeyRight);
    EXPECT_EQ(TopLine(), "");
    TearDown();
    SetUp();
    platform = FakePlatform{};
    Photo("a.jpg", "Dal file", "2026:08:01 10:00:00", "Memo dal file");
    std::ofstream(dir + "album.lst") << "!" << dir << "a.jpg\n@Dalla lista\n!" << dir << "a.jpg\n!" << dir << "plain.jpg\n";
    ASSERT_TRUE(fixtures::WriteJpeg(dir + "plain.jpg", fixtures::Pattern(40, 30), 40, 30, 90));
    Play({dir + "album.lst"}, kPlain + "[Album]\nCaptionsFromPhotos=1\n");
    // The list's own line stays; what it leaves out comes from the photo.
    EXPECT_EQ(TopLine(), "Dalla lista  -  1 agosto 2026");
    EXPECT_EQ(MemoLine(), "Memo dal file");
    core->OnKeyDown(KeyRight);
    EXPECT_EQ(TopLine(), "Dal file  -  1 agosto 2026");
    core->OnKeyDown(KeyRight);
    EXPECT_EQ(TopLine(), "");  // no file-name title for a list slide
}

}  // namespace
