/*
 * Draws single steps of picture transitions into small in-memory pictures and checks the result
 * pixel by pixel. Most tests go through Draw, which builds a picture with recognisable pixels,
 * runs one step through RunTransitionStep and returns a Frame that can tell which picture pixel,
 * or the background, shows at a place. Other tests check the choice of effect and direction, the
 * centring of rectangles and the move between two pictures. Stored hashes pin whole frames, and
 * the last two tests compare the one-pass drawing with a plain two-stage reference, under several
 * ways of splitting the rows into bands.
 */
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel_model.h"
#include "effect_codes.h"
#include "parallel_rows.h"
#include "trans_effect.h"
#include "transition.h"

namespace {

constexpr uint32_t kBackground = 0x00102030;        // colour reference: red 0x30, green 0x20, blue 0x10
constexpr uint64_t kBackgroundPixel = 0x302010;    // as stored: blue, green, red

// A picture whose every pixel differs from the background and from its neighbours.
std::unique_ptr<ZIsm> MakePicture(int width, int height) {
    // The value packs x into the low 10 bits and y above them, so it is unique while x stays below
    // 1024 and y below 8192. Bit 23 is set in each pixel and clear in kBackgroundPixel, so no
    // picture pixel can pass for background.
    auto picture = std::make_unique<ZIsm>();
    // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
    // function that returns a pointer.
    EXPECT_TRUE(picture->Create(1, width, height, 0, nullptr, 0, 0, kStoreAny));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ModelSet(*picture, x, y, uint64_t(0x800000 | (y << 10) | x));
    return picture;
}

// Owns the picture and the composition drawn from it, so a test can compare the two after Draw has
// returned.
struct Frame {
    std::unique_ptr<ZIsm> Picture, Composition;
    // Asks whether the composition shows at (x, y) the picture's pixel (px, py). As MakePicture
    // gives each position its own value, a match also proves where the pixel came from, which is
    // how the tests measure how far a picture has moved.
    bool IsPicture(int x, int y, int px, int py) const {
        return ModelGet(*Composition, x, y) == ModelGet(*Picture, px, py);
    }
    bool IsBackground(int x, int y) const { return ModelGet(*Composition, x, y) == kBackgroundPixel; }
    // Pixels that show the picture in place, and those that show the background.
    int CountInPlace() const {
        int n = 0;
        for (int y = 0; y < Composition->Height; ++y)
            for (int x = 0; x < Composition->Width(); ++x) n += IsPicture(x, y, x, y);
        return n;
    }
    bool AllBackground() const {
        for (int y = 0; y < Composition->Height; ++y)
            for (int x = 0; x < Composition->Width(); ++x)
                if (!IsBackground(x, y)) return false;
        return true;
    }
};

// Runs one step on a fresh composition and hands back both pictures. Rectangle and view are the
// same and start at 0, so composition coordinates equal picture coordinates.
Frame Draw(int type, int direction, int total, int step, bool entering, int width = 200, int height = 100) {
    Frame f;
    f.Picture = MakePicture(width, height);
    f.Composition = std::make_unique<ZIsm>();
    // The composition starts as a copy of the picture, not as background. A step that draws
    // nothing therefore counts as fully in place, which NoneAndUnknownTypesDrawNothing relies on,
    // and a leave step has to clear what it uncovers.
    EXPECT_TRUE(f.Composition->CopyImage(*f.Picture, kStoreAny));
    const ZRect rect{0, 0, width, height};
    // The composition is passed as the owning pointer, since the call may put another object in
    // its place; the null argument is the next picture, which the types drawn through here do
    // without.
    RunTransitionStep(f.Composition, f.Picture.get(), nullptr, total, step, type, direction, rect, rect, kBackground,
                      entering);
    return f;
}

TEST(EffectsTest, LastStepsShowThePictureOrTheBackground) {
    for (int type = 2; type <= 10; ++type)
        for (int direction = 0; direction < DirectionCount(type); ++direction)
            for (int total : {10, 30, 50, 250}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " direction " << direction << " N " << total);
                // With step equal to total an entering picture must cover all 20000 pixels,
                // whatever the rounding on the way; a leaving one must have gone completely.
                const Frame in = Draw(type, direction, total, total, true);
                EXPECT_EQ(in.CountInPlace(), 200 * 100);
                EXPECT_TRUE(Draw(type, direction, total, total, false).AllBackground());
                // The first leave step still shows the picture.
                EXPECT_FALSE(Draw(type, direction, total, 1, false).AllBackground());
            }
}

TEST(EffectsTest, OddSizesFinishToo) {
    for (int type = 2; type <= 10; ++type) {
        // The expression picks direction 1 for type 5, direction 8 for type 3 and 0 for the rest.
        // The step is drawn before the skip below, so the two skipped types still run at an odd
        // size.
        const Frame in = Draw(type, type == 5 ? 1 : 8 * (type == 3), 30, 30, true, 61, 33);
        if (type == EffectFill || type == EffectCross) continue;  // these place their quadrants for even sizes
        EXPECT_EQ(in.CountInPlace(), 61 * 33) << type;
    }
    // The cross leaves only the bottom-right pixel of an odd picture as background.
    const Frame cross = Draw(EffectCross, 0, 10, 10, true, 61, 33);
    // 61 x 33 is 2013 pixels, of which 2012 are covered. If the rounding of the cross changes,
    // this count and the pixel at (60, 32) must change together.
    EXPECT_EQ(cross.CountInPlace(), 61 * 33 - 1);
    EXPECT_TRUE(cross.IsBackground(60, 32));
}

// Rectangles of the composition that show the picture in place; everything else is background.
void ExpectInPlace(const Frame& f, const std::vector<ZRect>& shown) {
    // Right and bottom edges are exclusive and rectangles may overlap, as the test is on their
    // union. An empty list demands background everywhere. A failed ASSERT leaves only this helper,
    // so the calling test goes on with its next example.
    for (int y = 0; y < f.Composition->Height; ++y)
        for (int x = 0; x < f.Composition->Width(); ++x) {
            bool inside = false;
            for (const ZRect& r : shown) inside |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            if (inside) {
                ASSERT_TRUE(f.IsPicture(x, y, x, y)) << x << "," << y;
            } else {
                ASSERT_TRUE(f.IsBackground(x, y)) << x << "," << y;
            }
        }
}

TEST(EffectsTest, WipeExamples) {
    // Step 3 of 10 uncovers 30 of the 100 rows, and going up they start at the bottom edge: rows
    // 70-99.
    ExpectInPlace(Draw(EffectWipe, DirUp, 10, 3, true), {{0, 70, 200, 100}});
    // Half the steps give half of each side, 100 x 50, placed round the centre (100, 50).
    ExpectInPlace(Draw(EffectWipe, DirCentre, 10, 5, true), {{50, 25, 150, 75}});
    ExpectInPlace(Draw(EffectWipe, DirCentre, 10, 0, true), {});
    // Diagonal wipes scale both sides at once: 4 of 10 gives 80 x 40, in the corner the movement
    // starts from, bottom right for up-left and top left for down-right.
    ExpectInPlace(Draw(EffectWipe, DirUpLeft, 10, 4, true), {{120, 60, 200, 100}});
    ExpectInPlace(Draw(EffectWipe, DirDownRight, 10, 4, true), {{0, 0, 80, 40}});
    // Leaving "Alto": what is left shrinks towards the top edge.
    ExpectInPlace(Draw(EffectWipe, DirUp, 10, 3, false), {{0, 0, 200, 70}});
    // Leaving "Centro": the rectangle shrinks towards the centre.
    ExpectInPlace(Draw(EffectWipe, DirCentre, 10, 8, false), {{80, 40, 120, 60}});
}

TEST(EffectsTest, ScrollExamples) {
    // Step 4 of 10 brings in 80 of 200 columns. The picture itself moves, unlike in a wipe, so its
    // right end comes first: column 0 shows picture column 120 and column 79 shows 199.
    const Frame right = Draw(EffectScroll, DirRight, 10, 4, true);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            if (x < 80) {
                ASSERT_TRUE(right.IsPicture(x, y, x + 120, y));
            } else {
                ASSERT_TRUE(right.IsBackground(x, y));
            }
        }
    // Leaving with "Destra" moves the picture right, out through the right edge.
    const Frame leave = Draw(EffectScroll, DirRight, 10, 3, false);
    EXPECT_TRUE(leave.IsBackground(59, 50));
    EXPECT_TRUE(leave.IsPicture(60, 50, 0, 50));
    // Both axes move at once: at half way the picture's corner (0, 0) is at (100, 50).
    const Frame upLeft = Draw(EffectScroll, DirUpLeft, 10, 5, true);
    EXPECT_TRUE(upLeft.IsPicture(100, 50, 0, 0));
    EXPECT_TRUE(upLeft.IsBackground(99, 50));
}

TEST(EffectsTest, BlindsBands) {
    // W = 10: columns 0-2, 3-4, 5-7, 8-9; even bands open from the bottom, odd from the top.
    const Frame f = Draw(EffectBlinds, BlindsVertical, 10, 5, true, 10, 20);
    // Half the steps open 10 of the 20 rows in each band, rows 10-19 in even bands and rows 0-9 in
    // odd ones.
    ExpectInPlace(f, {{0, 10, 3, 20}, {3, 0, 5, 10}, {5, 10, 8, 20}, {8, 0, 10, 10}});
    // Here the bands are two rows high and open sideways. Step 3 of 10 opens 6 of 20 columns, from
    // the right edge in even bands and from the left in odd ones.
    const Frame h = Draw(EffectBlinds, 7, 10, 3, true, 20, 8);  // any other code is horizontal
    ExpectInPlace(h, {{14, 0, 20, 2}, {0, 2, 6, 4}, {14, 4, 20, 6}, {0, 6, 6, 8}});
    EXPECT_TRUE(Draw(EffectBlinds, 0, 10, 0, true).AllBackground());
}

TEST(EffectsTest, FillQuadrantPositions) {
    // Each quadrant is 100 x 50 and comes in from its own side: top-left from above, top-right
    // from the right, bottom-left from the left and bottom-right from below. At step 5 of 10 each
    // has half its way left, 25 rows or 50 columns.
    const Frame f = Draw(EffectFill, 0, 10, 5, true);
    // top-left at (0, -25): picture rows 25-49 at rows 0-24
    EXPECT_TRUE(f.IsPicture(10, 0, 10, 25));
    // The last visible pixel of the top-left quadrant: its row 49 lies 25 rows higher, at row 24.
    EXPECT_TRUE(f.IsPicture(99, 24, 99, 49));
    // top-right at (150, 0); bottom-left at (-50, 50); bottom-right at (100, 75)
    EXPECT_TRUE(f.IsPicture(150, 0, 100, 0));
    EXPECT_TRUE(f.IsPicture(0, 50, 50, 50));
    EXPECT_TRUE(f.IsPicture(100, 75, 100, 50));
    // Gaps between the quadrants: bottom-right starts only at row 75, and top-left ends at row 24.
    EXPECT_TRUE(f.IsBackground(100, 60));
    EXPECT_TRUE(f.IsBackground(60, 25));
}

TEST(EffectsTest, CrossBands) {
    // Half way, a band of half the height spans the full width and a band of half the width spans
    // the full height, both centred. The corners stay background.
    ExpectInPlace(Draw(EffectCross, 0, 10, 5, true), {{0, 25, 200, 75}, {50, 0, 150, 100}});
}

TEST(EffectsTest, LineEffects) {
    // The spacing of the shown lines is total minus step: 10 - 7 = 3 shows rows 0, 3, 6 and so on,
    // and step 6 below shows each fourth column.
    const Frame h = Draw(EffectHLines, 0, 10, 7, true);
    for (int y = 0; y < 100; ++y) EXPECT_EQ(h.IsPicture(5, y, 5, y), y % 3 == 0) << y;
    const Frame v = Draw(EffectVLines, 0, 10, 6, true);
    for (int x = 0; x < 200; ++x) EXPECT_EQ(v.IsPicture(x, 7, x, 7), x % 4 == 0) << x;
    // Step 0 is a case of its own: a spacing of 10 would fit this picture, yet nothing may show.
    EXPECT_TRUE(Draw(EffectHLines, 0, 10, 0, true).AllBackground());
    // A 50-row picture with 250 steps: gaps of 50 or more show nothing.
    EXPECT_TRUE(Draw(EffectHLines, 0, 250, 200, true, 20, 50).AllBackground());
    // One step later the spacing is 49, less than the 50 rows, so lines appear.
    EXPECT_FALSE(Draw(EffectHLines, 0, 250, 201, true, 20, 50).AllBackground());
}

TEST(EffectsTest, GridPhases) {
    // N = 10: phases of 3, 3, 2 and 2 steps.
    const Frame one = Draw(EffectGrid, 0, 10, 1, true);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            if (x < 100 && y <= 32) {
                ASSERT_TRUE(one.IsPicture(x, y, x, y + 67)) << x << "," << y;
            } else {
                ASSERT_TRUE(one.IsBackground(x, y)) << x << "," << y;
            }
        }
    EXPECT_TRUE(Draw(EffectGrid, 0, 10, 0, true).AllBackground());
    // Step 4 is the first step of the second phase, so the bottom-right quadrant stands where the
    // bottom-left one stood at step 1, while that one has landed.
    const Frame four = Draw(EffectGrid, 0, 10, 4, true);
    EXPECT_TRUE(four.IsPicture(10, 60, 10, 60));     // bottom-left in place
    EXPECT_TRUE(four.IsPicture(150, 0, 150, 67));    // bottom-right falling, at y = -17
    EXPECT_TRUE(four.IsBackground(150, 40));
    // The upper quadrants fall only 50 rows, from -50 to 0, in two steps each. Step 7 is the first
    // of the third phase, so top-left is half way, and top-right has not started.
    const Frame seven = Draw(EffectGrid, 0, 10, 7, true);
    EXPECT_TRUE(seven.IsPicture(150, 60, 150, 60));  // bottom half in place
    EXPECT_TRUE(seven.IsPicture(10, 0, 10, 25));     // top-left at y = -25
    EXPECT_TRUE(seven.IsBackground(150, 10));
    const Frame nine = Draw(EffectGrid, 0, 10, 9, true);
    EXPECT_TRUE(nine.IsPicture(10, 10, 10, 10));     // top-left in place
    EXPECT_TRUE(nine.IsPicture(150, 0, 150, 25));    // top-right at y = -25
}

TEST(EffectsTest, DissolveShares) {
    struct Case {
        int Step;
        unsigned Share;
    };
    // The share is 255 * step / total rounded up: 25.5 gives 26, 127.5 gives 128 and 229.5 gives
    // 230.
    for (const Case& c : {Case{1, 26}, Case{5, 128}, Case{9, 230}}) {
        const Frame f = Draw(EffectDissolve, 0, 10, c.Step, true);
        // The weight of the background; both weights add up to 255, so equal colours blend to
        // themselves.
        const unsigned a = 255 - c.Share;
        for (int x : {0, 77, 199}) {
            const uint64_t p = ModelGet(*f.Picture, x, 40), d = ModelGet(*f.Composition, x, 40);
            for (int ch = 0; ch < 3; ++ch) {
                const unsigned s = unsigned(p >> (8 * ch)) & 0xFF, b = unsigned(kBackgroundPixel >> (8 * ch)) & 0xFF;
                // The division truncates. At step 5 the red of pixel (0, 40) is 128 over a
                // background of 48: (128 * 128 + 48 * 127) / 255 = 22480 / 255, stored as 88. A
                // drawing that rounds differently fails here by one level.
                EXPECT_EQ((d >> (8 * ch)) & 0xFF, (s * (255 - a) + b * a) / 255) << c.Step;
            }
        }
    }
    EXPECT_EQ(Draw(EffectDissolve, 0, 10, 10, true).CountInPlace(), 200 * 100);
}

TEST(EffectsTest, NoneAndUnknownTypesDrawNothing) {
    // The values lie on both sides of the range 2 to 10 that the other tests draw.
    for (int type : {0, 11, 12, -1}) {
        const Frame f = Draw(type, 0, 10, 5, true);
        EXPECT_EQ(f.CountInPlace(), 200 * 100) << type;  // the composition is left as it was
    }
}

TEST(EffectsTest, RandomChoices) {
    struct Case {
        int R, Type, Direction;
    };
    // Values 0-8 give types 2-10 with direction 0, 9-16 give type 3 with directions 1-8, 17-23
    // give type 4 with directions 1-7, and 24 gives type 5 with direction 1. The cases sit at the
    // ends of these runs.
    for (const Case& c : {Case{0, 2, 0}, Case{3, 5, 0}, Case{8, 10, 0}, Case{9, 3, 1}, Case{16, 3, 8},
                          Case{17, 4, 1}, Case{23, 4, 7}, Case{24, 5, 1}}) {
        int type = -1, direction = -1;
        EffectFromRandom(c.R, type, direction);
        EXPECT_EQ(type, c.Type) << c.R;
        EXPECT_EQ(direction, c.Direction) << c.R;
    }
    int type, direction;
    // The source of numbers is passed in, so the test can fix it: 1000000028 leaves 3 when divided
    // by 25, and 3 stands for type 5.
    PickRandomEffect(type, direction, [] { return int64_t(1000000028); });  // r = 3
    EXPECT_EQ(type, 5);
    EXPECT_EQ(direction, 0);
    // The 25 values give 25 different pairs.
    std::set<std::pair<int, int>> pairs;
    for (int r = 0; r < 25; ++r) EffectFromRandom(r, type, direction), pairs.insert({type, direction});
    EXPECT_EQ(pairs.size(), 25u);
}

TEST(EffectsTest, OppositeDirections) {
    // For types 3 and 4 the opposite is four places on in a ring of eight: 7 + 4 = 11 wraps to 3.
    // Direction 8 of type 3 lies outside the ring and is its own opposite, and types 2 and 5 keep
    // their direction.
    EXPECT_EQ(OppositeDirection(4, 7), 3);
    EXPECT_EQ(OppositeDirection(3, 0), 4);
    EXPECT_EQ(OppositeDirection(3, 6), 2);
    EXPECT_EQ(OppositeDirection(3, 8), 8);
    EXPECT_EQ(OppositeDirection(5, 1), 1);
    EXPECT_EQ(OppositeDirection(2, 3), 3);
}

TEST(EffectsTest, CentreRects) {
    // The free space is halved on each axis: (300 - 100) / 2 = 100 and (200 - 50) / 2 = 75.
    EXPECT_EQ(CentreRect(100, 50, {0, 0, 300, 200}), (ZRect{100, 75, 200, 125}));
    // A size wider than the view is cut to it, with left 0 and right 299; the height, which fits,
    // is centred as before.
    EXPECT_EQ(CentreRect(400, 50, {0, 0, 300, 200}), (ZRect{0, 75, 299, 125}));
    // A view of the same size at another origin gives the same rectangle, so the result is
    // relative to the view and not to the origin.
    EXPECT_EQ(CentreRect(100, 50, {10, 20, 310, 220}), (ZRect{100, 75, 200, 125}));
}

TEST(EffectsTest, MoveCrossFadesBetweenCentredPictures) {
    // One picture is wide and one is high, so each leaves background at different edges of the 200
    // x 200 rectangle and the tests can tell them apart.
    auto current = MakePicture(200, 100);
    auto next = MakePicture(100, 200);
    const ZRect view{0, 0, 1026, 770};
    const ZRect rect = [&] {
        ZRect r = CentreRect(200, 200, view);
        return r;
    }();
    auto composition = std::make_unique<ZIsm>();
    // Kept only to compare addresses: the step is expected to put a new composition in place of
    // this one, so the pointer must not be read afterwards.
    ZIsm* before = composition.get();
    // The last leave step is the next picture alone, centred on the background.
    RunTransitionStep(composition, current.get(), next.get(), 10, 10, EffectMove, 0, rect, view, kBackground, false);
    ASSERT_NE(composition.get(), before);
    ASSERT_EQ(composition->Width(), 200);
    ASSERT_EQ(composition->Height, 200);
    // The next picture is 100 wide in 200, so it fills columns 50-149 and column 49 is background.
    EXPECT_EQ(ModelGet(*composition, 50, 0), ModelGet(*next, 0, 0));
    EXPECT_EQ(ModelGet(*composition, 149, 199), ModelGet(*next, 99, 199));
    EXPECT_EQ(ModelGet(*composition, 49, 100), kBackgroundPixel);
    // At full progress it is the current picture, rows 50-149.
    RunMoveStep(composition, current.get(), next.get(), 10, 10, rect, view, kBackground);
    EXPECT_EQ(ModelGet(*composition, 0, 50), ModelGet(*current, 0, 0));
    EXPECT_EQ(ModelGet(*composition, 199, 149), ModelGet(*current, 199, 99));
    EXPECT_EQ(ModelGet(*composition, 100, 49), kBackgroundPixel);
    // In between, a blend of the two.
    RunMoveStep(composition, current.get(), next.get(), 10, 5, rect, view, kBackground);
    // (100, 100) lies inside both centred pictures, at (100, 50) of the current and (50, 100) of
    // the next. This checks only that it equals neither; OnePassMoveMatchesComposingTwoPictures
    // checks the exact values.
    const uint64_t mixed = ModelGet(*composition, 100, 100);
    EXPECT_NE(mixed, ModelGet(*current, 100, 50));
    EXPECT_NE(mixed, ModelGet(*next, 50, 100));
}

// FNV-1a over the composition's pixel rows: frames that must not change unnoticed.
uint64_t Hash(const ZIsm& im) {
    // The start value and the multiplier are part of the stored hashes: changing either one
    // invalidates the whole table in GoldenFrames.
    uint64_t h = 1469598103934665603ull;
    // Bytes ahead of BitsOffset stay out of the hash, while each row goes in at its full RowBytes.
    const uint8_t* p = im.DataBlock->Data + im.BitsOffset;
    for (int64_t i = 0; i < int64_t(im.Height) * im.RowBytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

TEST(EffectsTest, GoldenFrames) {
    struct Case {
        int Type, Direction, Total, Step;
        bool Entering;
        uint64_t Hash;
    };
    // Types 2 to 10 each appear at least once, in steps that are neither first nor last, where
    // rounding matters most.
    const Case cases[] = {
        {2, 0, 30, 11, true, 0x559b5362703f6b23ull},
        {3, 5, 50, 17, false, 0xd7dd1a0eacdf1903ull},
        {4, 3, 30, 12, true, 0x539da24604680b7cull},
        {5, 1, 10, 3, false, 0x6a3a9215d9dd363ull},
        {6, 0, 50, 33, true, 0x311a7735b9b46e23ull},
        {7, 0, 30, 9, false, 0x580c988f4195e813ull},
        {8, 0, 50, 44, true, 0x26f91d684b1e6483ull},
        {9, 0, 250, 240, true, 0x29eb91a66b8d4403ull},
        {10, 0, 30, 23, true, 0xb99b4df80a76b583ull},
        {3, 8, 250, 101, true, 0xdfbc3ba21b99dd13ull},
    };
    for (const auto& c : cases) {
        const Frame f = Draw(c.Type, c.Direction, c.Total, c.Step, c.Entering, 64, 48);
        // On a mismatch the message prints the case in the form of a table row with the new hash,
        // ready to replace the old row once the change in the picture is known to be wanted.
        EXPECT_EQ(Hash(*f.Composition), c.Hash) << "{" << c.Type << ", " << c.Direction << ", " << c.Total << ", "
                                                << c.Step << ", " << (c.Entering ? "true" : "false") << ", 0x"
                                                << std::hex << Hash(*f.Composition) << "ull},";
    }
}

// How the rows are split: threads (0: one per core) and bands forced on every call (0: as
// the work asks). Forced bands put boundaries on any row, also on one core.
struct Split {
    int Threads, Bands;
};
// The first entry is the normal split, {1, 4} runs several bands on one thread, and 1000 asks for
// more bands than these compositions have rows.
const Split kSplits[] = {{0, 0}, {0, 2}, {0, 3}, {0, 7}, {1, 4}, {0, 1000}};
// Applies a split for the length of a scope. The destructor also runs when an ASSERT leaves the
// test early, so later tests do not inherit the setting. It goes back to 0 and 0, not to the
// earlier values, so scopes must not be nested.
struct SplitScope {
    explicit SplitScope(const Split& s) {
        LimitParallelThreads(s.Threads);
        ForceParallelBands(s.Bands);
    }
    ~SplitScope() {
        LimitParallelThreads(0);
        ForceParallelBands(0);
    }
};

// Type values without a case of their own also give the grid object, so callers have to stay
// between EffectDissolve and EffectGrid.
std::unique_ptr<CTransEffect> MakeEffectObject(int type) {
    switch (type) {
        case EffectDissolve: return std::make_unique<CTransDissolve>();
        case EffectWipe: return std::make_unique<CTransWipe>();
        case EffectScroll: return std::make_unique<CTransScroll>();
        case EffectBlinds: return std::make_unique<CTransBlinds>();
        case EffectFill: return std::make_unique<CTransFill>();
        case EffectCross: return std::make_unique<CTransCross>();
        case EffectHLines: return std::make_unique<CTransHLines>();
        case EffectVLines: return std::make_unique<CTransVLines>();
        default: return std::make_unique<CTransGrid>();
    }
}

// Every effect's one-pass Draw, in any bands, writes the bytes of filling the composition
// and then running the effect: on pictures of one row, two, a few bands' worth, odd
// widths, and pictures smaller and larger than the composition.
TEST(EffectsTest, OnePassDrawingMatchesFillThenRun) {
    struct Shape {
        int Width, Height, PictureWidth, PictureHeight;
    } shapes[] = {{64, 48, 64, 48}, {61, 33, 61, 33}, {2, 3, 2, 3}, {7, 1, 7, 1},   {5, 2, 5, 2},
                  {33, 65, 33, 65}, {64, 48, 50, 60}, {40, 30, 70, 20}, {9, 2, 4, 1}};
    // A fixed seed, so a failure comes back with the same pictures on the next run.
    std::mt19937 random(5);
    for (const Shape& shape : shapes)
        for (int total : {10, 250})
            for (int step : {0, 1, total / 3, total / 2, total - 1, total}) {
                auto picture = MakePicture(shape.PictureWidth, shape.PictureHeight);
                FillRandom(*picture, random());
                auto start = MakePicture(shape.Width, shape.Height);
                // Old content in the composition is random, so a pixel that the one-pass drawing
                // forgets keeps a value the filled reference is most unlikely to have.
                FillRandom(*start, random());
                for (uint32_t background : {kBackground, 0u})
                    for (int type = EffectDissolve; type <= EffectGrid; ++type)
                        for (int direction = 0; direction < DirectionCount(type); ++direction) {
                            // The line effects read whole lines of the composition's
                            // extent: they are for pictures of its size only.
                            const bool sameSize = shape.Width == shape.PictureWidth && shape.Height == shape.PictureHeight;
                            if ((type == EffectHLines || type == EffectVLines) && !sameSize) continue;
                            ZIsm literal;
                            ASSERT_TRUE(literal.CopyImage(*start, kStoreAny));
                            auto effect = MakeEffectObject(type);
                            effect->Init(total);
                            effect->SetDirection(direction);
                            // The reference is made in two stages, the whole background first and
                            // then the effect on top.
                            literal.Fill(background, 0);
                            effect->Run(step, &literal, picture.get());
                            for (const Split& split : kSplits) {
                                ZIsm fast;
                                ASSERT_TRUE(fast.CopyImage(*start, kStoreAny));
                                const SplitScope scope(split);
                                // A new object for each split, so that nothing kept from an
                                // earlier drawing can influence this one.
                                effect = MakeEffectObject(type);
                                effect->Init(total);
                                effect->SetDirection(direction);
                                effect->Draw(step, &fast, picture.get(), background);
                                // Sizes are compared first, because memcmp reads the same length
                                // from both blocks. The whole block is compared, not just the
                                // visible pixels.
                                ASSERT_EQ(fast.DataBlock->Size, literal.DataBlock->Size);
                                ASSERT_EQ(std::memcmp(fast.DataBlock->Data, literal.DataBlock->Data, fast.DataBlock->Size), 0)
                                    << "type " << type << " direction " << direction << ", " << shape.PictureWidth << "x"
                                    << shape.PictureHeight << " into " << shape.Width << "x" << shape.Height << ", step "
                                    << step << " of " << total << ", background " << background << ", threads "
                                    << split.Threads << ", bands " << split.Bands;
                            }
                        }
            }
}

TEST(EffectsTest, OnePassMoveMatchesComposingTwoPictures) {
    auto current = MakePicture(70, 30), next = MakePicture(40, 90);
    FillRandom(*current, 1);
    FillRandom(*next, 2);
    const ZRect view{0, 0, 300, 200};
    // Compositions of one row and two among them, and in any bands.
    for (ZRect rect : {CentreRect(70, 90, view), ZRect{100, 40, 180, 120}, ZRect{0, 0, 300, 200}, ZRect{0, 0, 300, 1},
                       ZRect{0, 99, 300, 101}})
        for (int step : {0, 1, 13, 29, 30})
            for (const Split& split : kSplits) {
                // Starts as null, so RunMoveStep has to make the composition itself.
                std::unique_ptr<ZIsm> fast;
                {
                    // The inner block ends the forced split before the reference is drawn, so the
                    // reference comes from the normal split in each round.
                    const SplitScope scope(split);
                    RunMoveStep(fast, current.get(), next.get(), 30, step, rect, view, kBackground);
                }
                ZIsm shown, literal;
                // The next picture is the ground and the current one is dissolved over it, so step
                // 0 leaves the next alone and step 30 the current alone.
                ASSERT_TRUE(ComposeCentred(shown, *current, rect, view, kBackground));
                ASSERT_TRUE(ComposeCentred(literal, *next, rect, view, kBackground));
                CTransDissolve dissolve;
                dissolve.Init(30);
                dissolve.Run(step, &literal, &shown);
                ASSERT_EQ(fast->Height, literal.Height);
                for (int y = 0; y < literal.Height; ++y)
                    for (int x = 0; x < literal.Width(); ++x)
                        ASSERT_EQ(ModelGet(*fast, x, y), ModelGet(literal, x, y))
                            << x << "," << y << " step " << step << ", threads " << split.Threads << ", bands "
                            << split.Bands;
            }
}

}  // namespace
