// Pan and zoom in the show: when it runs, what it draws, what holds it and what the leave
// effect starts from.
#include <cstring>
#include <string>
#include <vector>

#include "show_fixture.h"

namespace {

// Slides with a pattern that shows every change of scale and position.
void WritePatterns(const std::string& dir, int count) {
    for (int i = 0; i < count; ++i) {
        ZIsm picture;
        const int w = 200 + 20 * i, h = 150;
        picture.Create(1, w, h, 0, nullptr, 0, 0, kStoreAny);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ModelSet(picture, x, y, uint64_t((x * 255 / w) << 16 | (y * 255 / h) << 8 | (i * 60)));
        SaveBmp(picture, dir + "p" + std::to_string(i) + ".bmp");
    }
}

std::vector<uint8_t> Pixels(const ZIsm& p) {
    return std::vector<uint8_t>(p.DataBlock->Data + p.BitsOffset, p.DataBlock->Data + p.BitsOffset + int64_t(p.Height) * p.RowBytes);
}

// The mean difference of two pictures' bytes, in levels.
double Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

class MotionShowTest : public ShowTest {
public:
    void MakeMoving(int count, const std::string& ini) {
        Make(count, ini);
        WritePatterns(dir, count);
        core->MotionSeed = 5;
    }
    // The show's display frames from now to `ms`, one every 1/60 s.
    void FramesUntil(double ms) {
        while (platform.Now + 1000.0 / 60 <= ms) {
            platform.Now += 1000.0 / 60;
            if (platform.FramesRunning) core->OnFrame();
        }
        platform.Now = ms;
        if (platform.FramesRunning) core->OnFrame();
    }
};

const std::string kMotion = "[Effect]\nEffectSpeed=2\nInEffect=2\nOutEffect=2\nMotion=1\n";

TEST_F(MotionShowTest, OffByDefault) {
    MakeMoving(2, "[Effect]\nEffectSpeed=2\nInEffect=2\nOutEffect=2\n");
    Start();
    EXPECT_FALSE(platform.FramesRunning);
    EXPECT_FALSE(core->MotionRunning);
    EXPECT_FALSE(core->CurrentMotionSource);
    EXPECT_FALSE(core->NextMotionSource);
}

// The screen is 240 pixels high: view size 1 fits a 200 x 150 photo to 160 x 120, and its
// closest view needs 10 % more (176 x 132, shrunk from the 200 x 150 read) or 25 % more
// (200 x 150: the pixels read, no more).
TEST_F(MotionShowTest, ThePhotoIsReadForItsClosestView) {
    const struct { int Motion; int Width, Height; } cases[] = {{1, 176, 132}, {2, 200, 150}};
    for (const auto& c : cases) {
        MakeMoving(2, "[Effect]\nEffectSpeed=2\nInEffect=2\nOutEffect=2\nMotion=" + std::to_string(c.Motion) + "\n");
        Start();
        ASSERT_TRUE(core->CurrentMotionSource);
        EXPECT_EQ(core->CurrentMotionSource->Width(), c.Width) << c.Motion;
        EXPECT_EQ(core->CurrentMotionSource->Height, c.Height) << c.Motion;
        EXPECT_EQ(core->CurrentPicture->Width(), 160);
        ASSERT_TRUE(core->NextMotionSource);  // the preloaded slide too
        EXPECT_EQ(core->CurrentMotionSource->BitCount(), 24);
        core.reset();
        slides.reset();
    }
}

TEST_F(MotionShowTest, ThePhotoMovesFromTheClockOverTheIntervalAndTheLeaveStartsFromTheLastFrame) {
    MakeMoving(3, kMotion);
    Start();
    ASSERT_TRUE(platform.FramesRunning);
    const double start = core->MotionLastMs;
    // The first frame is the picture as the enter effect left it.
    const std::vector<uint8_t> entered = Pixels(*core->Composition);
    core->OnFrame();
    EXPECT_LT(Difference(Pixels(*core->Composition), entered), 0.01);
    std::vector<uint8_t> previous = Pixels(*core->Composition);
    double largest = 0;
    for (int second = 1; second <= 4; ++second) {
        FramesUntil(start + second * 1000);
        const std::vector<uint8_t> now = Pixels(*core->Composition);
        largest = std::max(largest, Difference(now, previous));
        EXPECT_GT(Difference(now, previous), 0.05) << second;  // it moves
        previous = now;
    }
    EXPECT_GT(Difference(previous, entered), 1.0);
    // Positions are the clock's: the same moment drawn after many frames or after one.
    const ZIsm& c = *core->Composition;
    MotionFrame expected{core->CurrentMotion, MotionZoom(1), MotionProgress(4000, 5000), 2};
    ZIsm drawn;
    ASSERT_TRUE(drawn.CopyImage(c, kStoreAny));
    ASSERT_TRUE(DrawMotionFrame(*core->CurrentMotionSource, expected, drawn));
    EXPECT_EQ(Pixels(drawn), Pixels(c));
    // The frame stays still and white at the picture's edges.
    for (int x = 0; x < c.Width(); x += 7) ASSERT_EQ(ModelGet(c, x, 0), 0xFFFFFFu);
    for (int y = 0; y < c.Height; y += 7) ASSERT_EQ(ModelGet(c, c.Width() - 2, y), 0xFFFFFFu);
    // The leave effect's first step draws from the frame last shown.
    FramesUntil(start + 4990);
    const std::vector<uint8_t> last = Pixels(*core->Composition);
    std::vector<uint8_t> leaving;
    platform.Hook[platform.Pumps + 1] = [&] { leaving = Pixels(*core->CurrentPicture); };
    Tick();
    EXPECT_FALSE(leaving.empty());
    EXPECT_EQ(leaving, last);
    // The next photo moves the other way.
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_TRUE(platform.FramesRunning);
    EXPECT_FALSE(core->CurrentMotion.ZoomIn);
}

TEST_F(MotionShowTest, PauseHoldsThePhotoWhereItIs) {
    MakeMoving(3, kMotion);
    Start();
    const double start = core->MotionLastMs;
    FramesUntil(start + 2000);
    const std::vector<uint8_t> held = Pixels(*core->Composition);
    core->OnCommand(CommandPlayPause);
    ASSERT_TRUE(core->Paused);
    FramesUntil(start + 4000);
    EXPECT_EQ(Pixels(*core->Composition), held);
    EXPECT_NEAR(core->MotionElapsedMs, 2000, 1e-6);
}

TEST_F(MotionShowTest, ByHandTheMotionRunsTenSecondsThenHolds) {
    MakeMoving(3, "[Mode]\nPlaySpeed=3\n" + kMotion);
    Start();
    ASSERT_FALSE(core->AutoAdvance);
    const double start = core->MotionLastMs;
    FramesUntil(start + 9000);
    const std::vector<uint8_t> nine = Pixels(*core->Composition);
    FramesUntil(start + 10000);
    EXPECT_GT(Difference(Pixels(*core->Composition), nine), 0);
    EXPECT_FALSE(platform.FramesRunning);  // at its end: no more frames asked for
    EXPECT_DOUBLE_EQ(core->MotionShown, 1);
    const std::vector<uint8_t> end = Pixels(*core->Composition);
    core->OnFrame();
    EXPECT_EQ(Pixels(*core->Composition), end);
}

TEST_F(MotionShowTest, TurningMotionOffInTheSheetStopsThePhotoAndReadsTheNextStill) {
    MakeMoving(3, kMotion);
    Start();
    FramesUntil(core->MotionLastMs + 1000);
    ShowSettings off = core->Settings;
    off.Motion = 0;
    core->ApplySettings(off, true);
    EXPECT_FALSE(core->MotionRunning);
    EXPECT_FALSE(platform.FramesRunning);
    EXPECT_FALSE(core->NextMotionSource);
    Tick();
    EXPECT_FALSE(platform.FramesRunning);
    // And on again: the next photo is read for its motion.
    ShowSettings on = core->Settings;
    on.Motion = 2;
    core->ApplySettings(on, true);
    EXPECT_TRUE(core->NextMotionSource);
    Tick();
    EXPECT_TRUE(platform.FramesRunning);
}

}  // namespace
