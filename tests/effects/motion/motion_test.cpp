/*
 * Checks the slow zoom and pan over a still photo, from the settings down to the drawn pixels. The
 * first tests cover the arithmetic: a setting gives a zoom, elapsed time gives a progress, and a
 * plan with that progress gives a window in shares of the photo. The resampling tests draw such
 * windows and compare them with computed colours or with a second drawing. The last tests add the
 * white frame and require that drawing straight into 32-bit memory gives the pixels of the 24-bit
 * route.
 */
#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>

#include <gtest/gtest.h>

#include "image/pixel_model.h"
#include "motion_frame.h"
#include "motion_path.h"
#include "motion_resample.h"
#include "parallel_rows.h"

namespace {

// 24-bit pixels as stored: 0xRRGGBB.
uint64_t Pixel(int r, int g, int b) { return uint64_t(r) << 16 | uint64_t(g) << 8 | uint64_t(b); }
// Takes the top of the three stored bytes; the mask drops whatever lies above it.
int Red(uint64_t v) { return int(v >> 16) & 0xFF; }
int Green(uint64_t v) { return int(v >> 8) & 0xFF; }

// Colours each pixel from its position. The parameter is a plain function pointer, so the lambdas
// passed in cannot capture anything.
std::unique_ptr<ZIsm> MakePicture(int width, int height, uint64_t (*colour)(int x, int y)) {
    auto p = std::make_unique<ZIsm>();
    EXPECT_TRUE(p->Create(ZISM_24BIT, width, height, 0, nullptr, 0, 0, kStoreAny));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ModelSet(*p, x, y, colour(x, y));
    return p;
}

// Only creates the picture and sets no pixel. A test that looks at undrawn pixels has to fill it
// first, as APartIsDrawnAsInTheWholeAndNothingElse does.
std::unique_ptr<ZIsm> MakeEmpty(int width, int height) {
    auto p = std::make_unique<ZIsm>();
    EXPECT_TRUE(p->Create(ZISM_24BIT, width, height, 0, nullptr, 0, 0, kStoreAny));
    return p;
}

TEST(MotionSettings, ZoomOfEachSetting) {
    // Only settings 1 and 2 move the photo. Values outside them, negative ones too, give zoom 0,
    // so an unknown setting leaves the photo still.
    const struct { int Motion; double Zoom; } cases[] = {{0, 0}, {1, 0.10}, {2, 0.25}, {3, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(MotionZoom(c.Motion), c.Zoom) << c.Motion;
}

TEST(MotionSettings, GrownSizeRoundsUpButNotPastAWholeResult) {
    // Each side is multiplied by 1 + zoom and rounded up by itself: 2 x 1 at 0.25 is 2.5 x 1.25
    // and becomes 3 x 2. Tiny floating-point excess must not add a pixel, and zoom 0 keeps the
    // size.
    const struct { int W, H; double Zoom; MotionSize Grown; } cases[] = {
        {1000, 666, 0.10, {1100, 733}},  // 732.6 up
        {100, 100, 0.10, {110, 110}},    // 110.00000000000001 stays 110
        {1944, 1296, 0.25, {2430, 1620}},
        {2, 1, 0.25, {3, 2}},
        {640, 480, 0, {640, 480}},
    };
    for (const auto& c : cases) EXPECT_EQ(GrownSize(c.W, c.H, c.Zoom), c.Grown) << c.W << "x" << c.H << " " << c.Zoom;
}

TEST(MotionClock, ProgressIsTheShareOfTheTimeWithinTheMotion) {
    // Progress is held to 0 to 1: 9000 of 5000 ms stays at 1 and a negative time at 0. A duration
    // of 0 counts as finished, which avoids a division by zero.
    const struct { double Elapsed, Duration, Progress; } cases[] = {
        {0, 5000, 0}, {2500, 5000, 0.5}, {5000, 5000, 1}, {9000, 5000, 1}, {-5, 5000, 0}, {10, 0, 1},
        {kMotionByHandMs / 4, kMotionByHandMs, 0.25},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(MotionProgress(c.Elapsed, c.Duration), c.Progress);
}

TEST(MotionPath, EaseStartsAndEndsAtRestWithoutAStep) {
    EXPECT_DOUBLE_EQ(MotionEase(0), 0);
    EXPECT_DOUBLE_EQ(MotionEase(0.5), 0.5);
    EXPECT_DOUBLE_EQ(MotionEase(1), 1);
    // Input outside 0 to 1 is held at the ends, so a late frame cannot overshoot.
    EXPECT_DOUBLE_EQ(MotionEase(-1), 0);
    EXPECT_DOUBLE_EQ(MotionEase(2), 1);
    // The speed of the first and last 1/600 of the time is near nothing, and no frame of a
    // 10-second motion at 60 Hz moves more than 1.5 times the average.
    EXPECT_LT(MotionEase(1.0 / 600) * 600, 0.01);
    double most = 0;
    // Takes the largest move between neighbouring frames. The average is 1/600 of the way, so the
    // limit is 0.0025 per frame, plus a little for rounding.
    for (int i = 0; i < 600; ++i) most = std::max(most, MotionEase((i + 1) / 600.0) - MotionEase(i / 600.0));
    EXPECT_LE(most, 1.5 / 600 + 1e-9);
}

TEST(MotionPath, PlansFromTheSameSeedAreTheSameAndTheirTargetsLieAwayFromTheCentre) {
    // The seed alone decides the plan, so a motion can be repeated exactly. The next line shows
    // just that seeds 7 and 8 differ, not that two seeds can never agree.
    EXPECT_EQ(PickMotionPlan(7, true), PickMotionPlan(7, true));
    EXPECT_FALSE(PickMotionPlan(7, true) == PickMotionPlan(8, true));
    // The second argument goes into the plan as its direction of zoom.
    EXPECT_FALSE(PickMotionPlan(7, false).ZoomIn);
    for (uint64_t seed = 0; seed < 200; ++seed) {
        const MotionPlan plan = PickMotionPlan(seed, true);
        ASSERT_GE(plan.TargetX, 0);
        ASSERT_LE(plan.TargetX, 1);
        ASSERT_GE(plan.TargetY, 0);
        ASSERT_LE(plan.TargetY, 1);
        // Clamping to the edge only brings a target nearer an edge, never to the centre.
        const double dx = plan.TargetX - 0.5, dy = plan.TargetY - 0.5;
        // A point at least 0.3 from the centre has a larger offset, across or down, of at least
        // 0.3 * 0.7071 = 0.212. The check uses that offset and not the distance, so it still holds
        // after a target has been held at an edge.
        ASSERT_GE(std::max(std::abs(dx), std::abs(dy)), 0.3 * std::sqrt(0.5) - 1e-9) << seed;
    }
}

// The photo always fills its rectangle: the view never leaves the photo, and its size is
// the inverse of the scale, 1 to 1 + zoom.
TEST(MotionPath, TheViewStaysInsideThePhotoAtEveryMoment) {
    for (const bool in : {true, false}) {
        for (const double zoom : {0.10, 0.25}) {
            for (uint64_t seed = 0; seed < 20; ++seed) {
                const MotionPlan plan = PickMotionPlan(seed, in);
                for (int i = 0; i <= 100; ++i) {
                    // The window is in shares of the photo, 0 to 1 on both axes, so the same
                    // limits hold for photos of any size.
                    const MotionWindow w = WindowAt(plan, zoom, i / 100.0);
                    ASSERT_GE(w.Left, -1e-12);
                    ASSERT_GE(w.Top, -1e-12);
                    ASSERT_LE(w.Left + w.Width, 1 + 1e-12);
                    ASSERT_LE(w.Top + w.Height, 1 + 1e-12);
                    // Scale and width must stay reciprocal: at scale 1.25 the view is 0.8 of the
                    // photo. The small tolerances allow for floating-point rounding only.
                    ASSERT_NEAR(w.Width, 1 / ScaleAt(plan, zoom, i / 100.0), 1e-12);
                    ASSERT_GE(ScaleAt(plan, zoom, i / 100.0), 1 - 1e-12);
                    ASSERT_LE(ScaleAt(plan, zoom, i / 100.0), 1 + zoom + 1e-12);
                }
            }
        }
    }
}

TEST(MotionPath, ZoomingInEndsCloseToTheTargetAndZoomingOutEndsOnTheWholePhoto) {
    MotionPlan plan;
    // y runs downwards, so 0 is the top.
    plan.TargetX = 1, plan.TargetY = 0;  // the top right corner
    plan.ZoomIn = true;
    const MotionWindow start = WindowAt(plan, 0.25, 0), end = WindowAt(plan, 0.25, 1);
    EXPECT_DOUBLE_EQ(start.Width, 1);
    EXPECT_DOUBLE_EQ(start.Left, 0);
    // 1 / 1.25 = 0.8. The view then runs from 0.2 to 1 across and from 0 to 0.8 down, as near the
    // corner as it can get without leaving the photo.
    EXPECT_DOUBLE_EQ(end.Width, 0.8);
    EXPECT_DOUBLE_EQ(end.Left + end.Width, 1);  // against the right edge
    EXPECT_DOUBLE_EQ(end.Top, 0);               // against the top edge
    plan.ZoomIn = false;
    const MotionWindow outStart = WindowAt(plan, 0.25, 0), outEnd = WindowAt(plan, 0.25, 1);
    EXPECT_DOUBLE_EQ(outStart.Width, 0.8);
    // Zooming out starts in the corner away from the target, here bottom left: left 0, and top 0.2
    // with height 0.8 reaches the bottom edge. That way the view still travels toward the target
    // while it widens.
    EXPECT_DOUBLE_EQ(outStart.Left, 0);    // from the opposite side
    EXPECT_DOUBLE_EQ(outStart.Top, 0.2);
    EXPECT_DOUBLE_EQ(outEnd.Width, 1);
    EXPECT_DOUBLE_EQ(outEnd.Left, 0);
    // Halfway in either direction the view's centre has moved toward the target.
    for (const bool in : {true, false}) {
        plan.ZoomIn = in;
        // Two moments on either side of the middle are compared by the centre of the view, because
        // the left and top edges also shift with the zoom. For this target the centre must go
        // right and up.
        const MotionWindow a = WindowAt(plan, 0.25, 0.4), b = WindowAt(plan, 0.25, 0.6);
        EXPECT_GT(b.Left + b.Width / 2, a.Left + a.Width / 2) << in;
        EXPECT_LT(b.Top + b.Height / 2, a.Top + a.Height / 2) << in;
    }
}

TEST(MotionResample, AWholeWindowAtTheSameSizeCopiesThePhoto) {
    // The colours change from pixel to pixel, so a shift by even part of a pixel would show.
    auto source = MakePicture(37, 23, [](int x, int y) { return Pixel(x * 7 % 256, y * 11 % 256, (x ^ y) & 0xFF); });
    auto out = MakeEmpty(37, 23);
    // A default window is the whole photo. At equal size each output centre falls on a source
    // centre, so nothing may be blended.
    ASSERT_TRUE(ResampleWindow(*source, MotionWindow{}, *out));
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(ModelGet(*out, x, y), ModelGet(*source, x, y)) << x << "," << y;
}

TEST(MotionResample, ASmoothRampStaysSmoothAtAnyViewAndAPlainColourStaysPlain) {
    // Red rises along x, green along y: bilinear gives the ramp back within a level.
    auto source = MakePicture(120, 80, [](int x, int y) { return Pixel(x * 2, y * 3, 90); });
    // The third window ends exactly at the bottom right corner. The last reaches 0.171 + 0.909 =
    // 1.08 down the photo, past its edge, where the last row has to be repeated.
    const MotionWindow windows[] = {{0, 0, 1, 1}, {0.1, 0.05, 0.8, 0.8}, {0.2, 0.2, 0.8, 0.8}, {0.013, 0.171, 0.909, 0.909}};
    // Smaller than, equal to and larger than the 120 x 80 source.
    const struct { int W, H; } sizes[] = {{96, 64}, {120, 80}, {150, 100}};
    for (const MotionWindow& w : windows) {
        for (const auto& s : sizes) {
            auto out = MakeEmpty(s.W, s.H);
            ASSERT_TRUE(ResampleWindow(*source, w, *out));
            for (int y = 0; y < s.H; ++y) {
                for (int x = 0; x < s.W; ++x) {
                    // Maps the centre of the output pixel into the photo and takes off half a
                    // pixel to get an index. For the whole photo at width 150, x = 0 gives 0.5 /
                    // 150 * 120 - 0.5 = -0.1, held at 0; x = 149 gives 119.1, held at 119.
                    const double sx = std::clamp((w.Left + (x + 0.5) / s.W * w.Width) * 120 - 0.5, 0.0, 119.0);
                    const double sy = std::clamp((w.Top + (y + 0.5) / s.H * w.Height) * 80 - 0.5, 0.0, 79.0);
                    const uint64_t v = ModelGet(*out, x, y);
                    ASSERT_NEAR(Red(v), sx * 2, 1.01) << x << "," << y;
                    ASSERT_NEAR(Green(v), sy * 3, 1.01) << x << "," << y;
                    // Equal neighbours must blend to exactly their own value, so the plain blue
                    // gets no tolerance; weights that do not add up to a whole would show here.
                    ASSERT_EQ(int(v & 0xFF), 90);
                }
            }
        }
    }
}

TEST(MotionResample, BandsDrawTheSameBytesAsOneThread) {
    auto source = MakePicture(200, 150, [](int x, int y) { return Pixel((x * y) & 0xFF, (x * 3 + y) & 0xFF, (x ^ (y * 5)) & 0xFF); });
    const MotionWindow w{0.07, 0.11, 0.85, 0.85};
    auto one = MakeEmpty(190, 130), banded = MakeEmpty(190, 130);
    // The limit is lifted again before bands are forced, so the second drawing differs from the
    // first in both threads and bands. 130 rows do not divide evenly by 7, which puts the
    // boundaries between bands of unequal height.
    LimitParallelThreads(1);
    ASSERT_TRUE(ResampleWindow(*source, w, *one));
    LimitParallelThreads(0);
    ForceParallelBands(7);
    ASSERT_TRUE(ResampleWindow(*source, w, *banded));
    ForceParallelBands(0);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 190; ++x) ASSERT_EQ(ModelGet(*one, x, y), ModelGet(*banded, x, y));
}

// A picture larger than the screen has only its shown part drawn, each pixel as in the whole.
TEST(MotionResample, APartIsDrawnAsInTheWholeAndNothingElse) {
    auto source = MakePicture(160, 120, [](int x, int y) { return Pixel((x * 5) & 0xFF, (y * 7) & 0xFF, (x + y) & 0xFF); });
    const MotionWindow w{0.05, 0.1, 0.85, 0.85};
    auto whole = MakeEmpty(131, 97), part = MakeEmpty(131, 97);
    ASSERT_TRUE(ResampleWindow(*source, w, *whole));
    // Gives all pixels a known colour, so that a write outside the part shows up.
    ASSERT_TRUE(part->Fill(0x00123456, 0));
    // Read back from the picture and not written as a constant, so the test does not depend on the
    // byte order that Fill takes. It must be read before drawing.
    const uint64_t untouched = ModelGet(*part, 0, 0);
    const ZRect shown{3, 10, 70, 61};
    // The rectangle limits which output pixels are written and does not move or scale the window,
    // so each drawn pixel must equal the one at the same place in the whole.
    ASSERT_TRUE(ResampleWindow(*source, w, *part, &shown));
    for (int y = 0; y < 97; ++y)
        for (int x = 0; x < 131; ++x) {
            const bool inside = x >= shown.left && x < shown.right && y >= shown.top && y < shown.bottom;
            ASSERT_EQ(ModelGet(*part, x, y), inside ? ModelGet(*whole, x, y) : untouched) << x << "," << y;
        }
    const ZRect outside{200, 200, 300, 300};
    // A part wholly outside the picture is a success with no work, not a failure.
    EXPECT_TRUE(ResampleWindow(*source, w, *part, &outside));  // nothing to draw
}

TEST(MotionResample, OnlyPlainTrueColourPicturesAreDrawn) {
    auto source = MakePicture(8, 8, [](int, int) { return Pixel(1, 2, 3); });
    ZIsm grey;
    ASSERT_TRUE(grey.Create(ZISM_8BIT_GREY, 8, 8, 0, nullptr, 0, 0, kStoreAny));
    ZIsm empty;
    auto out = MakeEmpty(8, 8);
    // Refused in turn: a grey source, a source that was not created, a grey target and a window of
    // width 0.
    EXPECT_FALSE(ResampleWindow(grey, MotionWindow{}, *out));
    EXPECT_FALSE(ResampleWindow(empty, MotionWindow{}, *out));
    EXPECT_FALSE(ResampleWindow(*source, MotionWindow{}, grey));
    EXPECT_FALSE(ResampleWindow(*source, MotionWindow{0, 0, 0, 1}, *out));
    // One-pixel pictures and views on the last pixel read nothing past the rows.
    auto dot = MakePicture(1, 1, [](int, int) { return Pixel(40, 50, 60); });
    auto wide = MakeEmpty(5, 3);
    ASSERT_TRUE(ResampleWindow(*dot, MotionWindow{}, *wide));
    EXPECT_EQ(ModelGet(*wide, 4, 2), Pixel(40, 50, 60));
    // The window covers 7.2 to 8 of the 8 pixels. The last output column samples at (0.9 + 0.9 *
    // 0.1) * 8 - 0.5 = 7.42, beyond the last index 7, and must be held there.
    ASSERT_TRUE(ResampleWindow(*source, MotionWindow{0.9, 0.9, 0.1, 0.1}, *wide));
    EXPECT_EQ(ModelGet(*wide, 4, 2), Pixel(1, 2, 3));
}

TEST(MotionFrameDrawing, TheWhiteFrameStaysOnTheEdgesWhileThePhotoMoves) {
    // 125 x 100 is the 100 x 80 output grown by the zoom of 0.25. Blue is 7 in the whole photo, so
    // a pixel inside can be recognised wherever the view has moved.
    auto source = MakePicture(125, 100, [](int x, int y) { return Pixel(x, y, 7); });
    MotionFrame frame;
    frame.Plan = PickMotionPlan(3, true);
    frame.Zoom = 0.25;
    for (const double progress : {0.0, 0.5, 1.0}) {
        frame.Progress = progress;
        auto out = MakeEmpty(100, 80);
        ASSERT_TRUE(DrawMotionFrame(*source, frame, *out));
        // FrameWidth is left at its default, which has to be 2 for these rows and columns to be
        // white. They are counted from the output's edges, so they must not shift with the
        // progress.
        for (int i = 0; i < 2; ++i) {
            for (int x = 0; x < 100; ++x) {
                ASSERT_EQ(ModelGet(*out, x, i), 0xFFFFFFu);
                ASSERT_EQ(ModelGet(*out, x, 79 - i), 0xFFFFFFu);
            }
            for (int y = 0; y < 80; ++y) {
                ASSERT_EQ(ModelGet(*out, i, y), 0xFFFFFFu);
                ASSERT_EQ(ModelGet(*out, 99 - i, y), 0xFFFFFFu);
            }
        }
        EXPECT_EQ(ModelGet(*out, 50, 40) & 0xFF, 7u);  // inside: the photo
    }
}

// The frame drawn straight into 32-bit pixels is the 24-bit frame with a fourth byte
// 0xFF, pixel for pixel, in any part, on one thread or in bands; nothing else changes.
TEST(MotionFrameDrawing, StraightIntoA32BitFrameGivesTheSamePixelsAsThe24BitFrame) {
    auto source = MakePicture(211, 157, [](int x, int y) { return Pixel((x * 7 + y) & 0xFF, (x ^ (y * 3)) & 0xFF, (x * y) & 0xFF); });
    // An empty Visible means no limit, and 0 bands leaves the split to the drawing code. Between
    // them the cases vary size, parity, frame width, progress, direction, part and bands.
    const struct { int W, H, FrameWidth; double Progress; bool ZoomIn; ZRect Part, Visible; int Bands; } cases[] = {
        {191, 141, 2, 0.37, true, {0, 0, 191, 141}, {}, 0},
        {191, 141, 2, 0.37, true, {0, 0, 191, 141}, {}, 7},      // bands: the same bytes
        {191, 141, 2, 0.0, false, {0, 0, 191, 141}, {}, 1},
        {191, 141, 2, 1.0, true, {1, 1, 190, 140}, {}, 3},       // a part across the white frame
        {190, 140, 1, 0.5, true, {5, 0, 77, 139}, {}, 0},        // even sizes, one-pixel frame
        {37, 23, 0, 0.8, false, {0, 0, 37, 23}, {}, 5},          // no frame, odd and small
        {5, 5, 2, 0.5, true, {0, 0, 5, 5}, {}, 0},               // one pixel inside the frame
        {191, 141, 2, 0.6, true, {0, 0, 191, 141}, {0, 0, 150, 100}, 0},  // only what is shown
        {191, 141, 2, 0.6, true, {100, 90, 191, 141}, {0, 0, 150, 100}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " part " << c.Part.left << "," << c.Part.top << ","
                                          << c.Part.right << "," << c.Part.bottom << " bands " << c.Bands);
        MotionFrame frame;
        frame.Plan = PickMotionPlan(11, c.ZoomIn);
        frame.Zoom = 0.25;
        frame.Progress = c.Progress;
        frame.FrameWidth = c.FrameWidth;
        frame.Visible = c.Visible;
        // The 24-bit route with the same settings supplies the expected pixels.
        auto expected = MakeEmpty(c.W, c.H);
        ASSERT_TRUE(DrawMotionFrame(*source, frame, *expected));
        // The picture at (3, 2) of a frame with a margin of 3 and 5 pixels round it.
        const int fw = c.W + 8, fh = c.H + 4;
        // The top byte is 0x12 while a drawn pixel has 0xFF there, so a pixel left out inside the
        // part cannot be mistaken for a drawn one.
        const uint32_t untouched = 0x12345678u;
        std::vector<uint32_t> pixels(size_t(fw) * size_t(fh), untouched);
        Frame32 target;
        // Bits points to the start of the whole frame, not to the picture; Left and Top do the
        // shifting. Stride is in bytes, so for a picture 191 wide it is 199 * 4 = 796.
        target.Bits = reinterpret_cast<uint8_t*>(pixels.data());
        target.Stride = ptrdiff_t(fw) * 4;
        target.Left = 3, target.Top = 2, target.Width = c.W, target.Height = c.H;
        if (c.Bands > 0) ForceParallelBands(c.Bands);
        const bool drawn = DrawMotionFrameInto(*source, frame, target, c.Part);
        // Reset before the result is asserted, so that a failed drawing does not leave the bands
        // forced for the tests that follow. This is why the result is kept in a variable.
        ForceParallelBands(0);
        ASSERT_TRUE(drawn);
        // What may be written is the overlap of the part and the visible area. In the last case
        // {100, 90, 191, 141} and {0, 0, 150, 100} leave {100, 90, 150, 100}, that is 50 x 10
        // pixels.
        ZRect shown = c.Part;
        if (!c.Visible.IsEmpty())
            shown = {std::max(shown.left, c.Visible.left), std::max(shown.top, c.Visible.top),
                     std::min(shown.right, c.Visible.right), std::min(shown.bottom, c.Visible.bottom)};
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                // From frame to picture coordinates; in the margins px or py falls outside the
                // part, so those pixels must be untouched.
                const int px = x - 3, py = y - 2;
                const bool inside = px >= shown.left && px < shown.right && py >= shown.top && py < shown.bottom;
                const uint32_t want = inside ? uint32_t(ModelGet(*expected, px, py)) | 0xFF000000u : untouched;
                ASSERT_EQ(pixels[size_t(y) * size_t(fw) + size_t(x)], want) << x << "," << y;
            }
    }
}

TEST(MotionFrameDrawing, StraightIntoA32BitFrameRefusesWhatThe24BitFrameDrawsOtherwise) {
    auto source = MakePicture(20, 20, [](int x, int y) { return Pixel(x, y, 1); });
    ZIsm grey;
    ASSERT_TRUE(grey.Create(ZISM_8BIT_GREY, 8, 8, 0, nullptr, 0, 0, kStoreAny));
    // Exactly 8 x 8 pixels with a stride of 8 * 4 = 32 bytes. They start at 0, so a fourth byte of
    // 0xFF can only come from the drawing.
    std::vector<uint32_t> pixels(64, 0);
    Frame32 target;
    target.Bits = reinterpret_cast<uint8_t*>(pixels.data());
    target.Stride = 32;
    target.Width = 8, target.Height = 8;
    MotionFrame frame;
    frame.Plan = PickMotionPlan(1, true);
    frame.Zoom = 0.1;
    // Four pixels on each side use up all eight: 8 - 2 * 4 = 0.
    frame.FrameWidth = 4;  // no picture inside the frame
    EXPECT_FALSE(DrawMotionFrameInto(*source, frame, target, {0, 0, 8, 8}));
    // Now one row is left inside the frame but still no column, and one empty side is enough to
    // refuse.
    target.Height = 9;
    EXPECT_FALSE(DrawMotionFrameInto(*source, frame, target, {0, 0, 8, 8}));
    // With a thinner frame there is room for a picture, so this refusal comes from the grey
    // source.
    frame.FrameWidth = 2;
    EXPECT_FALSE(DrawMotionFrameInto(grey, frame, target, {0, 0, 8, 8}));
    // Back to the real height of the buffer before the one call that is expected to draw.
    target.Height = 8;
    EXPECT_TRUE(DrawMotionFrameInto(*source, frame, target, {0, 0, 8, 8}));
    // The white frame needs the fourth byte as well, so the check covers all 64 pixels.
    for (const uint32_t p : pixels) EXPECT_EQ(p >> 24, 0xFFu);
    // A copy of the drawn pixels, so a refused call that had already written something would be
    // noticed.
    std::vector<uint32_t> before = pixels;
    EXPECT_FALSE(DrawMotionFrameInto(grey, frame, target, {0, 0, 8, 8}));
    EXPECT_EQ(pixels, before);  // nothing drawn
}

}  // namespace
