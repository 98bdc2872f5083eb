// The effect preview without a window: the test pictures and their layout, the clip tile,
// the painted client area against the step function itself, random effects, and the
// animation's frames against the synchronous cycle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "bmp.h"
#include "effect_codes.h"
#include "effect_preview.h"
#include "preview_sequence.h"

namespace {
std::vector<uint8_t> Rows(const ZIsm& picture) {
    std::vector<uint8_t> bytes(size_t(picture.Width()) * 3 * size_t(picture.Height));
    for (int y = 0; y < picture.Height; ++y)
        picture.ReadSpanRGB(0, picture.Width() - 1, y, bytes.data() + size_t(y) * picture.Width() * 3);
    return bytes;
}

uint32_t Pixel(const ZIsm& picture, int x, int y) {
    uint8_t bgr[3] = {};
    picture.ReadSpan(x, x, y, bgr);
    return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
}

// Blue, green, red as read from memory, for a colour reference.
uint32_t AsPixel(uint32_t colour) { return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF); }

// What the client area must show inside PictureRect after `composition` was put there.
void ExpectCompositionAt(const EffectPreview& preview, const ZIsm& composition) {
    const ZRect& r = preview.PictureRect;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            ASSERT_EQ(preview.Canvas().PixelAt(x, y), Pixel(composition, x - r.left, y - r.top)) << x << "," << y;
}

PreviewSettings Effects(int in, int inDirection, int out, int outDirection, int view = 1, uint32_t bg = 0x203040) {
    PreviewSettings s;
    s.ViewSize = view, s.InEffect = in, s.InDirection = inDirection, s.OutEffect = out;
    s.OutDirection = outDirection, s.BGColor = bg;
    return s;
}

int64_t FixedClock(int r) { return 25 * 1000 + r; }
}  // namespace

TEST(EffectPreviewTest, TestPicturesTakePixelValuesForEllipsesAndAColourForTheFill) {
    EffectPreview preview(640, 480);
    const ZIsm& tall = *preview.TestPicture;
    const ZIsm& wide = *preview.OtherTestPicture;
    EXPECT_EQ(tall.Width(), 30);
    EXPECT_EQ(tall.Height, 50);
    EXPECT_EQ(wide.Width(), 50);
    EXPECT_EQ(wide.Height, 30);
    // Pixels read as blue, green, red bytes: 0x00RRGGBB.
    EXPECT_EQ(Pixel(tall, 0, 0), 0x808080u);
    EXPECT_EQ(Pixel(tall, 12, 10), 0xFFFFFFu);  // white ellipse (2, 3, 22, 33)
    EXPECT_EQ(Pixel(tall, 18, 40), 0xFF0000u);  // red ellipse (8, 17, 28, 47), drawn last
    EXPECT_EQ(Pixel(wide, 10, 12), 0xFFFF00u);  // yellow
    EXPECT_EQ(Pixel(wide, 40, 18), 0x0000FFu);  // blue
}

TEST(EffectPreviewTest, FitPictureAndPreviewAreaFollowTheViewSize) {
    struct Case {
        int View, ClientW, ClientH;
        int TallW, TallH, WideW, WideH;
        ZRect Area;
    } cases[] = {
        {0, 160, 120, 24, 40, 40, 24, {21, 25, 140, 96}},   // size 40; 30 x 40 / 50 = 24
        {1, 116, 125, 50, 84, 84, 50, {15, 13, 102, 113}},  // size 83, made even
        {2, 116, 125, 60, 100, 100, 60, {15, 2, 102, 124}},
        {3, 116, 125, 60, 100, 100, 60, {1, 1, 116, 125}},
    };
    for (const Case& c : cases) {
        EffectPreview preview(640, 480);
        preview.TakeSettings(Effects(0, 0, 0, 0, c.View));
        ASSERT_TRUE(preview.Show(c.ClientW, c.ClientH));
        ZIsm tall, wide;
        tall.CopyImage(*preview.TestPicture, kStoreAny);
        wide.CopyImage(*preview.OtherTestPicture, kStoreAny);
        ASSERT_TRUE(preview.FitPicture(tall));
        ASSERT_TRUE(preview.FitPicture(wide));
        EXPECT_EQ(tall.Width(), c.TallW) << c.View;
        EXPECT_EQ(tall.Height, c.TallH) << c.View;
        EXPECT_EQ(wide.Width(), c.WideW) << c.View;
        EXPECT_EQ(wide.Height, c.WideH) << c.View;
        EXPECT_EQ(Pixel(tall, 0, 5), 0xFFFFFFu);  // the white frame
        EXPECT_EQ(Pixel(tall, c.TallW - 1, c.TallH - 1), 0xFFFFFFu);
        preview.ComputePreviewArea();
        EXPECT_EQ(preview.PreviewArea, c.Area) << c.View;
    }
}

TEST(EffectPreviewTest, MoveLaysOutTheLargerExtentOfBothPictures) {
    EffectPreview preview(640, 480);
    preview.TakeSettings(Effects(0, 0, EffectMove, 0, 0));
    ASSERT_TRUE(preview.Show(160, 120));
    preview.RunCycle();  // the opening cycle: no leave yet
    preview.BeginLeave();
    EXPECT_EQ(preview.PictureRect, (ZRect{60, 40, 100, 80}));  // 40 x 40 centred in 160 x 120
    preview.EndPhase();
    preview.TakeSettings(Effects(0, 0, EffectWipe, 0, 0));
    preview.BeginLeave();
    EXPECT_EQ(preview.PictureRect.Width(), 40);  // the wide picture alone: 40 x 24
    EXPECT_EQ(preview.PictureRect.Height(), 24);
    preview.EndPhase();
}

TEST(EffectPreviewTest, ClipTileKeepsTheScreenScaleWithFactorK) {
    char folder[] = "/tmp/brisu-preview-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    struct Case {
        int ClipW, ClipH, TileW, TileH;
    } cases[] = {
        {64, 48, 16, 12},  // tw = 160 x 64 / 640 = 16 >= 160 / 16: k = 1
        {16, 12, 12, 9},   // tw = 4: k = 3
        {2, 2, 2, 2},      // tw = 0: the picture's own size
    };
    for (const Case& c : cases) {
        const std::string path = std::string(folder) + "/clip.bmp";
        ZIsm clip;
        ASSERT_TRUE(clip.Create(ZISM_24BIT, c.ClipW, c.ClipH, 0, nullptr, 0, 0, kStoreAny));
        clip.Fill(0x0000FF, 0);  // red
        ASSERT_TRUE(SaveBmp(clip, path));
        EffectPreview preview(640, 480);
        PreviewSettings s = Effects(0, 0, 0, 0);
        s.ClipPath = path;
        preview.TakeSettings(s);
        ASSERT_TRUE(preview.Show(160, 120));
        ASSERT_TRUE(preview.ClipTile) << c.ClipW;
        EXPECT_EQ(preview.ClipTile->Width(), c.TileW) << c.ClipW;
        EXPECT_EQ(preview.ClipTile->Height, c.TileH) << c.ClipW;
        EXPECT_TRUE(preview.ClipTile->WrapOn);
        // The tile covers the client area less one pixel all round; the area has the colour.
        EXPECT_EQ(preview.Canvas().PixelAt(1, 1), 0xFF0000u);
        EXPECT_EQ(preview.Canvas().PixelAt(158, 118), 0xFF0000u);
        EXPECT_EQ(preview.Canvas().PixelAt(0, 0), 0u);
        EXPECT_EQ(preview.Canvas().PixelAt(30, 20), 0xFF0000u);  // no preview area before a phase
        preview.RunCycle();
        EXPECT_EQ(preview.Canvas().PixelAt(30, 20), AsPixel(s.BGColor));
        EXPECT_EQ(preview.Canvas().PixelAt(10, 5), 0xFF0000u);
        std::remove(path.c_str());
    }
    EffectPreview missing(640, 480);
    PreviewSettings s = Effects(0, 0, 0, 0);
    s.ClipPath = std::string(folder) + "/none.jpg";
    missing.TakeSettings(s);
    ASSERT_TRUE(missing.Show(160, 120));
    EXPECT_TRUE(missing.Settings.ClipPath.empty());
    EXPECT_EQ(missing.Canvas().PixelAt(0, 0), 0u);  // the black outline of the plain background
    EXPECT_EQ(missing.Canvas().PixelAt(1, 1), AsPixel(s.BGColor));
    rmdir(folder);
}

// Each ShowStep puts exactly the step function's composition at PictureRect.
TEST(EffectPreviewTest, FramesEqualTheDispatcherAtChosenSteps) {
    struct Case {
        int Type, Direction;
    } cases[] = {{EffectDissolve, 0}, {EffectWipe, DirCentre}, {EffectScroll, DirUpLeft}, {EffectBlinds, 1},
                 {EffectGrid, 0}};
    for (const Case& c : cases) {
        EffectPreview preview(1920, 1080);
        preview.TakeSettings(Effects(c.Type, c.Direction, c.Type, c.Direction));
        ASSERT_TRUE(preview.Show(116, 125));
        preview.RunCycle();
        // The second cycle's leave plays the wide picture; the enter plays the tall one.
        for (bool entering : {false, true}) {
            if (entering) preview.ExchangePictures();
            const int steps = entering ? preview.BeginEnter(true) : preview.BeginLeave();
            ASSERT_EQ(steps, 250);
            ZIsm picture;
            picture.CopyImage(*preview.TestPicture, kStoreAny);
            preview.FitPicture(picture);
            for (int k = 1; k <= steps; ++k) {
                preview.DrawStep(k);
                if (k != 1 && k != 77 && k != 125 && k != 250) continue;
                auto expected = std::make_unique<ZIsm>();
                expected->CopyImage(picture, kStoreAny);
                RunTransitionStep(expected, &picture, nullptr, 250, k, c.Type, c.Direction, preview.PictureRect,
                                  preview.ClientRect, 0x203040, entering);
                ExpectCompositionAt(preview, *expected);
                // Outside the picture the preview area shows the colour.
                EXPECT_EQ(preview.Canvas().PixelAt(preview.PreviewArea.left, preview.PreviewArea.top),
                          AsPixel(0x203040));
            }
            preview.EndPhase();
        }
    }
}

TEST(EffectPreviewTest, RandomIsRestoredAfterThePhaseAndKeepsItsDirection) {
    EffectPreview preview(640, 480, [] { return FixedClock(16); });  // r = 16: wipe, direction 8
    preview.TakeSettings(Effects(EffectRandom, 0, EffectRandom, 0));
    ASSERT_TRUE(preview.Show(116, 125));
    int shown = 0;
    preview.RunCycle([&] { ++shown; });
    EXPECT_EQ(shown, 250);  // the opening cycle: the enter effect alone
    preview.RunCycle([&] { ++shown; });
    EXPECT_EQ(shown, 750);
    EXPECT_EQ(preview.Settings.InEffect, EffectRandom);
    EXPECT_EQ(preview.Settings.OutEffect, EffectRandom);
    EXPECT_EQ(preview.Settings.InDirection, DirCentre);
    EXPECT_EQ(preview.Settings.OutDirection, DirCentre);
}

TEST(EffectPreviewTest, EnterWithMoveOrWithoutEffectShowsTheWholePicture) {
    for (int in : {EffectMove, EffectNone}) {
        EffectPreview preview(640, 480);
        preview.TakeSettings(Effects(in, 0, 0, 0));
        ASSERT_TRUE(preview.Show(116, 125));
        int shown = 0;
        preview.RunCycle([&] {
            ++shown;
            ExpectCompositionAt(preview, *preview.Composition);
        });
        EXPECT_EQ(shown, in == EffectMove ? 250 : 1);
        ZIsm picture;
        picture.CopyImage(*preview.TestPicture, kStoreAny);
        preview.FitPicture(picture);
        EXPECT_EQ(Rows(*preview.Composition), Rows(picture));
    }
}

// The animation draws, at each time, the very client area the synchronous cycle shows
// after the step that is due then.
TEST(PreviewSequenceTest, FramesAtChosenTimesEqualTheSynchronousCycle) {
    // View size 2: the picture is wider than the preview area, which only the first step of
    // each phase paints.
    const PreviewSettings settings = Effects(EffectScroll, DirRight, EffectMove, 0, 2, 0x102030);
    std::vector<std::vector<uint8_t>> frames;  // after each ShowStep: opening + refresh
    {
        EffectPreview preview(1920, 1080);
        preview.TakeSettings(settings);
        ASSERT_TRUE(preview.Show(116, 125));
        auto keep = [&] { frames.push_back(Rows(preview.Canvas().Pixels())); };
        preview.RunCycle(keep);
        preview.RunCycle(keep);
        preview.RunCycle(keep);
    }
    ASSERT_EQ(frames.size(), 1250u);

    EffectPreview preview(1920, 1080);
    preview.TakeSettings(settings);
    ASSERT_TRUE(preview.Show(116, 125));
    PreviewSequence sequence(preview);
    sequence.Start(PreviewSequence::Opening, 0);
    // Frames of 16 ms: the opening enter, steps 1, 5, 9, ... then its last.
    for (double t = 0; t < 1000; t += 16) {
        ASSERT_TRUE(sequence.Advance(t));
        const int step = int(t / 4) + 1;
        ASSERT_EQ(Rows(preview.Canvas().Pixels()), frames[size_t(step - 1)]) << t;
    }
    EXPECT_TRUE(sequence.Advance(1000));
    EXPECT_EQ(Rows(preview.Canvas().Pixels()), frames[249]);
    EXPECT_FALSE(sequence.Running());

    sequence.Start(PreviewSequence::WithEffects, 2000);
    struct Due {
        double At;
        size_t Frame;  // index into frames
    } dues[] = {
        {2000, 250},         // leave step 1
        {2400, 250 + 100},   // leave step 101
        {3500, 500 + 125},   // enter step 126
        {4100, 749},         // in the pause: the cycle's last step stays
        {4500, 750},         // the second cycle's leave step 1
        {5999, 1000 + 124},  // enter step 125
        {6499, 1249},        // enter step 250
    };
    for (const Due& d : dues) {
        sequence.Advance(d.At);
        ASSERT_EQ(Rows(preview.Canvas().Pixels()), frames[d.Frame]) << d.At;
    }
    sequence.Advance(6500);
    EXPECT_FALSE(sequence.Running());
}

TEST(PreviewSequenceTest, ANewStartReplacesTheRunningSequenceAndRestoresRandom) {
    EffectPreview preview(1920, 1080, [] { return FixedClock(9); });  // wipe, direction 1
    preview.TakeSettings(Effects(EffectRandom, 0, EffectRandom, 0));
    ASSERT_TRUE(preview.Show(116, 125));
    PreviewSequence sequence(preview);
    sequence.Start(PreviewSequence::Opening, 0);
    sequence.Advance(100);
    EXPECT_EQ(preview.Settings.InEffect, EffectWipe);  // resolved while the phase runs
    sequence.Start(PreviewSequence::WithEffects, 150);
    EXPECT_EQ(preview.Settings.InEffect, EffectRandom);
    EXPECT_EQ(preview.Settings.InDirection, 1);
    EXPECT_TRUE(preview.Started);  // the wide picture had begun to enter: it leaves first
    sequence.Advance(150);
    EXPECT_EQ(preview.Settings.OutEffect, EffectWipe);
    EXPECT_EQ(preview.Settings.InEffect, EffectRandom);
    EXPECT_EQ(preview.PictureRect.Width(), 84);  // the wide picture, 84 x 50, leaves
    sequence.Advance(10000);
    EXPECT_FALSE(sequence.Running());
    EXPECT_EQ(preview.Settings.OutEffect, EffectRandom);
    EXPECT_TRUE(preview.Started);
}

// With Motion on the picture on show pans and zooms between the cycles, drawn from the
// clock inside its white frame, and the next leave starts from the frame it stopped on.
TEST(PreviewSequenceTest, MotionRunsBetweenTheCyclesAndTheLeaveStartsFromItsLastFrame) {
    PreviewSettings settings = Effects(EffectDissolve, 0, EffectDissolve, 0, 2, 0x102030);
    settings.Motion = 2;
    EffectPreview preview(1920, 1080);
    preview.TakeSettings(settings);
    ASSERT_TRUE(preview.Show(116, 125));
    PreviewSequence sequence(preview);
    sequence.Start(PreviewSequence::Opening, 0);
    sequence.Advance(999);
    const std::vector<uint8_t> entered = Rows(*preview.Composition);
    // The motion follows the enter: frames change from one moment to the next.
    std::vector<uint8_t> previous = entered;
    for (double t = 1100; t <= 3000; t += 400) {
        ASSERT_TRUE(sequence.Advance(t));
        const std::vector<uint8_t> now = Rows(*preview.Composition);
        EXPECT_NE(now, previous) << t;
        previous = now;
        const ZIsm& c = *preview.Composition;
        for (int x = 0; x < c.Width(); ++x) ASSERT_EQ(Pixel(c, x, 0), 0xFFFFFFu);  // the frame stays
        ExpectCompositionAt(preview, c);
    }
    sequence.Advance(3000);
    EXPECT_FALSE(sequence.Running());  // the motion ended and holds
    const std::vector<uint8_t> last = Rows(*preview.Composition);
    // The next cycle's first leave step dissolves from the held frame.
    sequence.Start(PreviewSequence::WithEffects, 5000);
    sequence.Advance(5000);
    const ZIsm& c = *preview.Composition;
    const std::vector<uint8_t> leaving = Rows(c);
    ASSERT_EQ(leaving.size(), last.size());
    double most = 0;
    for (size_t i = 0; i < last.size(); ++i) most = std::max(most, std::abs(double(leaving[i]) - double(last[i])));
    EXPECT_LT(most, 8);  // one step of 250 from it
    // Between the cycles: the motion in place of the pause, and after the second again.
    sequence.Advance(7100);
    EXPECT_TRUE(sequence.Running());
    sequence.Advance(20000);
    EXPECT_FALSE(sequence.Running());
}

TEST(PreviewRenderTest, WritesTheClientAreaAfterEveryKthStep) {
    char folder[] = "/tmp/brisu-preview-render-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string command = std::string(BRISU_RENDER) + " preview " + folder +
                                " --client 116x125 --screen 1920x1080 --view-size 1 --in-effect 3 --in-direction 8"
                                " --out-effect 4 --out-direction 2 --background 0x603020 --every 100 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::vector<uint8_t>> frames;
    EffectPreview preview(1920, 1080);
    preview.TakeSettings(Effects(3, 8, 4, 2, 1, 0x603020));
    ASSERT_TRUE(preview.Show(116, 125));
    auto keep = [&] { frames.push_back(Rows(preview.Canvas().Pixels())); };
    for (int c = 0; c < 3; ++c) preview.RunCycle(keep);
    ASSERT_EQ(frames.size(), 1250u);
    int files = 0;
    for (int n = 1; n <= 1300; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/step-%04d.bmp", folder, n);
        ZIsm frame;
        const bool there = LoadBmp(frame, name);
        EXPECT_EQ(there, n <= 1250 && (n - 1) % 100 == 0) << n;
        if (!there) continue;
        ++files;
        EXPECT_EQ(Rows(frame), frames[size_t(n - 1)]) << n;
        std::remove(name);
    }
    EXPECT_EQ(files, 13);
    rmdir(folder);
}
