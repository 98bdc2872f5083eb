// Effect steps on fixed deadlines: each due one display frame after the previous one was
// due, whatever each step costs, so an effect of n steps lasts n frames.
#include "show/show_fixture.h"
#include "step_pacing.h"

namespace {

TEST(StepPacing, EachStepIsDueOneFrameAfterThePreviousWasDue) {
    struct Case {
        double Due, Now, Frame, Next;
    } cases[] = {
        {0, 3, 16.5, 16.5},      // a step that cost 3 ms: the next still due a frame after the first
        {100, 116, 16.5, 116.5},  // late by almost a frame: no time lost, none skipped
        {100, 133, 16.5, 116.5},  // a frame behind: the next goes at once
        {100, 133.1, 16.5, 133.1},  // more than a frame behind: counted afresh from now
        {100, 900, 16.5, 900},    // after a dialog
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(NextStepDueMs(c.Due, c.Now, c.Frame), c.Next) << c.Due << " " << c.Now;
}

// A 30-step effect whose every step costs 4 ms of drawing and presenting, on a fake clock:
// its steps are a frame apart, 30 frames in all (0.5 s at 60 Hz), not 30 frames and 30
// steps' costs.
TEST_F(ShowTest, ThirtyStepsTakeThirtyFrames) {
    Make(2, "[Effect]\nEffectSpeed=1\nInEffect=2\nOutEffect=2\n");
    platform.PaintCostMs = 4;
    Start();
    platform.Frames.clear();
    Tick();  // slide 1: 30 leaving steps and 30 entering
    std::vector<double> leaving;
    for (const auto& f : platform.Frames)
        if (f.Phase == 2) leaving.push_back(f.At);
    ASSERT_EQ(leaving.size(), 30u);
    const double frame = platform.FrameIntervalMs();
    for (size_t i = 1; i < leaving.size(); ++i) EXPECT_NEAR(leaving[i] - leaving[i - 1], frame, 1e-6) << i;
    // From the first step's start to the end of the last step's frame.
    EXPECT_NEAR(leaving.back() - (leaving.front() - 4) + frame - 4, 30 * frame, 1e-6);
}

// Steps that each cost more than a frame go one after another, none skipped.
TEST_F(ShowTest, StepsThatCostMoreThanAFrameAreAllDrawn) {
    Make(2, "[Effect]\nEffectSpeed=1\nInEffect=2\nOutEffect=2\n");
    platform.PaintCostMs = 25;
    Start();
    platform.Frames.clear();
    Tick();
    std::vector<double> leaving;
    for (const auto& f : platform.Frames)
        if (f.Phase == 2) leaving.push_back(f.At);
    ASSERT_EQ(leaving.size(), 30u);
    for (size_t i = 1; i < leaving.size(); ++i) EXPECT_NEAR(leaving[i] - leaving[i - 1], 25, 1e-6) << i;
}

}  // namespace
