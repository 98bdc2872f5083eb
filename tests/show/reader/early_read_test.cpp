// The first slide's read begun before the show: the show takes it when its own first read
// is the same one (the same picture, no second read), drops it and reads for itself when
// anything differs, and Escape during the start ends the show without waiting for it.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "image/fixtures.h"
#include "motion_path.h"
#include "reader_test_support.h"
#include "show/show_fixture.h"

namespace {

// Reads of slide 0: the early one, and the show's own.
std::atomic<int> earlyReads{0}, showReads{0};

bool EarlyRead(ZJpegIsm& picture, const std::string& path, const SlideReadParams& params, ZSize& fileSize,
               std::unique_ptr<ZIsm>* motionSource) {
    ++earlyReads;
    return ReadSlidePicture(picture, path, params, fileSize, motionSource);
}

bool ShowRead(ZJpegIsm& picture, const std::string& path, const SlideReadParams& params, ZSize& fileSize,
              std::unique_ptr<ZIsm>* motionSource) {
    if (path.find("/p0.bmp") != std::string::npos) ++showReads;
    return ReadSlidePicture(picture, path, params, fileSize, motionSource);
}

using reader_test::PixelsOf;
using reader_test::SlowRead;
using reader_test::WaitForIdleReads;

class EarlyReadTest : public ShowTest {
public:
    void SetUp() override {
        ShowTest::SetUp();
        earlyReads = 0;
        showReads = 0;
    }
    void TearDown() override {
        std::remove((dir + "p0.bmp.hold").c_str());
        core.reset();
        WaitForIdleReads();
        ShowTest::TearDown();
    }
    void MakeBackground(int count, const std::string& ini) {
        Make(count, ini);
        platform.Background = true;
        core->ReadFunction = ShowRead;
    }
    // The read the show asks for first: slide 0 for this platform's screen.
    SlideReadRequest FirstRequest() const {
        SlideReadRequest request;
        request.Paths.push_back(dir + "p0.bmp");
        request.Params.ViewSize = core->Settings.ViewSize;
        request.Params.ScreenHeight = 240;  // FakePlatform's screen
        request.Params.UseJpegRoute = core->UseJpegRoute;
        request.Params.MotionZoom = MotionZoom(core->Settings.Motion);
        request.Params.ManageColour = core->Settings.ColourManagement != 0;
        request.WantMotionSource = true;
        return request;
    }
    void Offer(std::function<void(SlideReadRequest&)> change, SlideReadFunction read = EarlyRead) {
        SlideReadRequest request = FirstRequest();
        if (change) change(request);
        auto shared = std::make_shared<SlideReadRequest>(std::move(request));
        core->EarlyRead = std::make_shared<PrefetchedRead>(
            [shared]() -> std::optional<SlideReadRequest> { return std::move(*shared); }, read);
    }
    std::vector<uint8_t> ReadAtOnce() const {
        ZJpegIsm picture(core->UseJpegRoute);
        ZSize size;
        EXPECT_TRUE(ReadSlidePicture(picture, dir + "p0.bmp", FirstRequest().Params, size));
        return PixelsOf(picture);
    }
};

TEST_F(EarlyReadTest, TheShowTakesTheEarlyReadOfItsFirstSlide) {
    MakeBackground(3, kWipes);
    Offer(nullptr);
    Start();
    EXPECT_EQ(earlyReads, 1);
    EXPECT_EQ(showReads, 0);
    EXPECT_EQ(Centre(), Stored(kColours[0]));
    EXPECT_EQ(PixelsOf(*core->CurrentPicture), ReadAtOnce());
    EXPECT_EQ(core->EarlyRead, nullptr);
}

// Anything that makes the show's first read another read: the early one is dropped, the
// show reads for itself, and the picture is the same.
TEST_F(EarlyReadTest, AnEarlyReadOfAnotherReadIsDropped) {
    const std::vector<std::pair<const char*, std::function<void(SlideReadRequest&)>>> cases = {
        {"another screen height", [](SlideReadRequest& r) { r.Params.ScreenHeight += 1; }},
        {"another view size", [](SlideReadRequest& r) { r.Params.ViewSize = (r.Params.ViewSize + 1) % 4; }},
        {"another slide", [](SlideReadRequest& r) { r.Paths = PathList(), r.Paths.push_back("/none/p1.bmp"); }},
        {"two slides", [](SlideReadRequest& r) { r.Paths.push_back("/none/p1.bmp"); }},
        {"full size", [](SlideReadRequest& r) { r.Params.FullDecode = true; }},
        {"no colour management", [](SlideReadRequest& r) { r.Params.ManageColour = !r.Params.ManageColour; }},
        {"a motion zoom", [](SlideReadRequest& r) { r.Params.MotionZoom = 1.25; }},
        {"no motion source", [](SlideReadRequest& r) { r.WantMotionSource = false; }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        MakeBackground(3, kWipes);
        Offer(change);
        Start();
        EXPECT_EQ(earlyReads, 1);
        EXPECT_EQ(showReads, 1);
        EXPECT_EQ(Centre(), Stored(kColours[0]));
        EXPECT_EQ(PixelsOf(*core->CurrentPicture), ReadAtOnce());
    }
}

// The early read still in its decoder: Escape while the show waits for its first picture
// ends the show at once, the read left to end on its own.
TEST_F(EarlyReadTest, EscapeWhileTheEarlyReadRunsEndsTheShowWithoutWaiting) {
    MakeBackground(3, kWipes);
    std::ofstream(dir + "p0.bmp.hold") << "";
    Offer(nullptr, SlowRead);
    platform.Script[3] = {PendingInput{PendingInput::KeyDown, KeyEscape}};
    Start();
    EXPECT_TRUE(core->Closed);
    EXPECT_FALSE(platform.Visible);  // no window shown for a show that ended first
    EXPECT_GE(SlideReadsRunning(), 1);
    core.reset();
    EXPECT_GE(SlideReadsRunning(), 1);  // nobody waited for it
    std::remove((dir + "p0.bmp.hold").c_str());
    WaitForIdleReads();
    EXPECT_EQ(SlideReadsRunning(), 0);
}

}  // namespace
