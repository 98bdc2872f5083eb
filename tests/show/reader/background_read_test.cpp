// The next slide read on a worker thread: the advance holds for a read that is still
// running while keys, the bar and Escape are answered; Page Up, a view-size change and the
// end discard the read under way; the pictures are those of the read at once.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "image/fixtures.h"
#include "reader_test_support.h"
#include "show/show_fixture.h"

namespace {

using reader_test::kLongWait;
using reader_test::PixelsOf;
using reader_test::SlowRead;

// A read just begun counts as running only once its thread has started.
void WaitForIdleReader() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    reader_test::WaitForIdleReads();
}

class BackgroundReadTest : public ShowTest {
public:
    void TearDown() override {
        for (int i = 0; i < 5; ++i) Release(i);
        core.reset();
        WaitForIdleReader();
        ShowTest::TearDown();
    }
    // An album read in the background through the slow plug-in.
    void MakeSlow(int count, const std::string& ini) {
        Make(count, ini);
        platform.Background = true;
        core->ReadFunction = SlowRead;
    }
    void Hold(int slide) { std::ofstream(dir + "p" + std::to_string(slide) + ".bmp.hold") << ""; }
    void Release(int slide) { std::remove((dir + "p" + std::to_string(slide) + ".bmp.hold").c_str()); }
    // Waits in real time for the read under way to finish (a read held in its decoder for
    // no longer than `within`, and it stays pending), and hands it to the show as the
    // window would.
    void FinishRead(std::chrono::milliseconds within = kLongWait) {
        const auto until = std::chrono::steady_clock::now() + within;
        while (core->ReadPending() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            core->OnReadFinished();
        }
    }
    bool ShownSlideColour(int slide) const { return Centre() == Stored(kColours[slide]); }
};

TEST_F(BackgroundReadTest, TheAdvanceWaitsForTheReadWhileKeysAndTheBarAreAnswered) {
    MakeSlow(3, kWipes);
    Hold(1);
    Start();
    ASSERT_TRUE(ShownSlideColour(0));
    ASSERT_TRUE(core->ReadPending());  // slide 1, held in its decoder
    const int base = platform.Pumps;
    bool keyDuringRead = false, stillFirst = true;
    platform.Script[base + 3] = {PendingInput{PendingInput::KeyDown, 'A'}};
    platform.Hook[base + 4] = [&] { keyDuringRead = core->ReadPending() && core->Phase == 2 && !core->Interrupted; };
    platform.Hook[base + 30] = [&] {
        stillFirst = ShownSlideColour(0) && core->EffectStep == 1;
        Release(1);
    };
    Tick();
    EXPECT_TRUE(keyDuringRead);   // taken and let go on within a frame, the read still running
    EXPECT_TRUE(stillFirst);      // no effect step drawn from a picture not yet read
    EXPECT_GE(platform.Pumps, base + 30);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_TRUE(ShownSlideColour(1));
}

TEST_F(BackgroundReadTest, PausingDuringTheReadHoldsTheAdvanceAndPlayGoesOn) {
    MakeSlow(3, kWipes);
    Hold(1);
    Start();
    const int base = platform.Pumps;
    PendingInput press{PendingInput::LeftButtonDown, 0, PendingInput::BarControl, CommandPlayPause};
    PendingInput release{PendingInput::LeftButtonUp, 0, PendingInput::BarControl, CommandPlayPause};
    platform.Script[base + 2] = {press, release};
    Tick();
    EXPECT_TRUE(core->Paused);
    EXPECT_EQ(core->Phase, 2);  // advanced, waiting for the picture
    EXPECT_TRUE(core->ReadPending());
    EXPECT_TRUE(ShownSlideColour(0));
    Release(1);
    FinishRead();
    EXPECT_FALSE(core->ReadPending());
    core->OnCommand(CommandPlayPause);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_TRUE(ShownSlideColour(1));
}

TEST_F(BackgroundReadTest, EscapeDuringTheReadEndsTheShowWithoutWaitingForIt) {
    MakeSlow(3, kWipes);
    Hold(1);
    Start();
    for (const auto until = std::chrono::steady_clock::now() + kLongWait;
         SlideReadsRunning() == 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int base = platform.Pumps;
    platform.Script[base + 3] = {PendingInput{PendingInput::KeyDown, KeyEscape}};
    const auto start = std::chrono::steady_clock::now();
    Tick();
    const auto ticked = std::chrono::steady_clock::now();
    EXPECT_TRUE(core->Closed);
    EXPECT_TRUE(platform.ClosedWindow);
    EXPECT_EQ(platform.Pumps, base + 3);  // nothing after the pump that took Escape
    EXPECT_EQ(SlideReadsRunning(), 1);    // the decoder still sleeps
    core.reset();                          // the reader is left to end on its own
    // (The decoder sleeps until released: any bound shows that nobody waited for it.)
    EXPECT_LT(ticked - start, std::chrono::seconds(10));
    EXPECT_LT(std::chrono::steady_clock::now() - ticked, std::chrono::seconds(10));
    EXPECT_EQ(SlideReadsRunning(), 1);
    std::ifstream ini(dir + "Brisu.ini");
    const std::string written((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("ShowControlBar="), std::string::npos);  // the settings written first
    Release(1);
    WaitForIdleReader();
    EXPECT_EQ(SlideReadsRunning(), 0);
}

TEST_F(BackgroundReadTest, PageUpDiscardsTheReadUnderWay) {
    MakeSlow(3, kWipes + "[Mode]\nPlaySpeed=3\n");
    Start();
    FinishRead();
    Hold(2);  // before slide 1 enters: its end starts the read of slide 2
    core->OnKeyDown(KeySpace);
    ASSERT_EQ(slides->CurrentIndex, 1);
    ASSERT_TRUE(ShownSlideColour(1));
    FinishRead(std::chrono::milliseconds(200));
    ASSERT_TRUE(core->ReadPending());  // slide 2, in its decoder
    platform.Frames.clear();
    // Back to slide 0: its read waits for the decoder to finish slide 2, whose picture is
    // then dropped.
    platform.Hook[platform.Pumps + 5] = [&] { Release(2); };
    core->OnKeyDown(KeyPageUp);
    EXPECT_EQ(slides->CurrentIndex, 0);
    EXPECT_TRUE(ShownSlideColour(0));
    FinishRead();
    core->OnKeyDown(KeySpace);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_TRUE(ShownSlideColour(1));
    for (const auto& frame : platform.Frames) EXPECT_NE(frame.Centre, Stored(kColours[2]));
}

TEST_F(BackgroundReadTest, AViewSizeChangeReadsAgainForTheNewSize) {
    MakeSlow(3, kWipes + "[Mode]\nViewSize=0\n");
    Hold(1);
    Start();
    ASSERT_TRUE(core->ReadPending());
    ShowSettings larger = core->Settings;
    larger.ViewSize = 2;
    core->ApplySettings(larger, true);
    Release(1);
    FinishRead();
    ASSERT_TRUE(core->NextLoaded);
    ZJpegIsm expected(false);
    ZSize size;
    ASSERT_TRUE(ReadSlidePicture(expected, dir + "p1.bmp", SlideReadParams{2, 240, false, false, 0}, size));
    EXPECT_EQ(core->NextPicture->Width(), expected.Width());
    EXPECT_EQ(core->NextPicture->Height, expected.Height);
    EXPECT_EQ(PixelsOf(*core->NextPicture), PixelsOf(expected));
}

TEST_F(BackgroundReadTest, TheEndOfTheShowDiscardsTheReadAndReadsTheFirstSlide) {
    MakeSlow(2, kWipes + "[Mode]\nPlaySpeed=3\n[Repeat]\nRepeatMode=0\n");
    Start();
    FinishRead();
    core->OnKeyDown(KeySpace);
    ASSERT_EQ(slides->CurrentIndex, 1);
    core->OnCommand(CommandNext);  // past the end: paused on the last slide, the first read
    FinishRead();
    EXPECT_TRUE(core->NextLoaded);
    EXPECT_FALSE(core->ReadPending());
    EXPECT_EQ(core->NextFile, dir + "p0.bmp");
}

// The pictures the show takes from the worker, byte for byte those it would read at once,
// for JPEGs read at reduced sizes and for a BMP, and unreadable slides (one, a run of them
// in a folder that is gone) leave the album alike.
TEST_F(ShowTest, BackgroundReadsGiveThePicturesOfTheReadAtOnce) {
    const std::vector<uint8_t> pattern = fixtures::Pattern(1600, 1200);
    ASSERT_TRUE(fixtures::WriteJpeg(dir + "a.jpg", pattern, 1600, 1200, 90));
    ASSERT_TRUE(fixtures::WriteJpeg(dir + "b.jpg", pattern, 1600, 1200, 92, 6));
    ZIsm bmp;
    bmp.Create(1, 300, 200, 0, nullptr, 0, 0, kStoreAny);
    bmp.Fill(0x00336699, 0);
    ASSERT_TRUE(SaveBmp(bmp, dir + "c.bmp"));
    {
        // Between b and c a run of files in a folder that is gone, which leave together.
        std::ofstream list(dir + "album.lst");
        list << "!" << dir << "a.jpg\n!" << dir << "bad.jpg\n!" << dir << "b.jpg\n";
        for (int i = 0; i < 40; ++i) list << "!" << dir << "gone/x" << i << ".jpg\n";
        list << "!" << dir << "c.bmp\n!" << dir << "bad2.jpg\n";
    }
    std::vector<std::vector<uint8_t>> shown[2];
    int slidesLeft[2] = {};
    for (int background = 0; background < 2; ++background) {
        for (int viewSize : {0, 2}) {
            std::ofstream(dir + "Brisu.ini") << kWipes << "[Mode]\nPlaySpeed=3\nRepeatMode=1\nViewSize=" << viewSize << "\n";
            FakePlatform fake;
            fake.Background = background == 1;
            SlideList list(dir, "Brisu", fake);
            ASSERT_TRUE(list.LoadList(dir + "album.lst"));
            auto show = std::make_unique<ShowCore>(list, fake, dir + "Brisu.ini", ExecutableFolder());
            fake.Core = show.get();
            ASSERT_TRUE(list.CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return show.get(); }));
            ASSERT_TRUE(list.StartShow());
            for (int i = 0; i < 4; ++i) {
                shown[background].push_back(PixelsOf(*show->CurrentPicture));
                for (const auto until = std::chrono::steady_clock::now() + kLongWait;
                     show->ReadPending() && std::chrono::steady_clock::now() < until;) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    show->OnReadFinished();
                }
                show->OnKeyDown(KeySpace);
            }
            slidesLeft[background] += list.LastIndex + 1;
        }
    }
    EXPECT_EQ(slidesLeft[0], 6);
    EXPECT_EQ(slidesLeft[1], slidesLeft[0]);
    ASSERT_EQ(shown[1].size(), shown[0].size());
    for (size_t i = 0; i < shown[0].size(); ++i) EXPECT_TRUE(shown[1][i] == shown[0][i]) << "picture " << i;
}

// A run of files missing from a folder that is there leaves the album as it would at once,
// the folder listed rather than each of its files opened; the pictures are the same.
std::atomic<int> slideReads{0};
bool CountedRead(ZJpegIsm& picture, const std::string& path, const SlideReadParams& params, ZSize& fileSize,
                 std::unique_ptr<ZIsm>* motionSource) {
    ++slideReads;
    return ReadSlidePicture(picture, path, params, fileSize, motionSource);
}

TEST_F(ShowTest, MissingFilesOfAFolderThatIsThereLeaveTogether) {
    constexpr int kMissing = 2000;
    mkdir((dir + "there").c_str(), 0755);
    const std::pair<const char*, uint32_t> pictures[] = {
        {"a.bmp", 0x00CC2211}, {"there/d.bmp", 0x0022CC11}, {"c.bmp", 0x001122CC}};
    for (const auto& [name, colour] : pictures) {
        ZIsm bmp;
        bmp.Create(1, 120, 90, 0, nullptr, 0, 0, kStoreAny);
        bmp.Fill(colour, 0);
        ASSERT_TRUE(SaveBmp(bmp, dir + name));
    }
    {
        std::ofstream list(dir + "album.lst");
        list << "!" << dir << "a.bmp\n";
        for (int i = 0; i < kMissing; ++i) list << "!" << dir << "there/m" << i << ".bmp\n";
        list << "!" << dir << "there/D.bmp\n!" << dir << "there/d.bmp\n!" << dir << "c.bmp\n";
    }
    std::vector<std::vector<uint8_t>> shown[2];
    int slidesLeft[2] = {};
    for (int background = 0; background < 2; ++background) {
        std::ofstream(dir + "Brisu.ini") << kWipes << "[Mode]\nPlaySpeed=3\nRepeatMode=1\n";
        FakePlatform fake;
        fake.Background = background == 1;
        SlideList list(dir, "Brisu", fake);
        ASSERT_TRUE(list.LoadList(dir + "album.lst"));
        auto show = std::make_unique<ShowCore>(list, fake, dir + "Brisu.ini", ExecutableFolder());
        show->ReadFunction = CountedRead;
        fake.Core = show.get();
        ASSERT_TRUE(list.CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return show.get(); }));
        slideReads = 0;
        ASSERT_TRUE(list.StartShow());
        for (int i = 0; i < 4; ++i) {
            shown[background].push_back(PixelsOf(*show->CurrentPicture));
            for (int wait = 0; wait < 2000 && show->ReadPending(); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                show->OnReadFinished();
            }
            show->OnKeyDown(KeySpace);
        }
        slidesLeft[background] = list.LastIndex + 1;
        // The folder's files are opened until it is listed, and the names it holds.
        if (background == 1) {
            EXPECT_LT(slideReads.load(), 100);
        }
    }
    EXPECT_EQ(slidesLeft[0], 3);
    EXPECT_EQ(slidesLeft[1], 3);
    ASSERT_EQ(shown[1].size(), shown[0].size());
    for (size_t i = 0; i < shown[0].size(); ++i) EXPECT_TRUE(shown[1][i] == shown[0][i]) << "picture " << i;
    EXPECT_TRUE(shown[0][0] == shown[0][3]);  // a, d, c and a again
    EXPECT_FALSE(shown[0][1] == shown[0][2]);
}

}  // namespace
