// Input handled between effect steps: what a nested Step, and a click on the bar's own
// background, leave to the effect loop that took the input.
#include <string>
#include <vector>

#include "show_fixture.h"

namespace {

const std::string kByHandNoEnter = "[Mode]\nPlaySpeed=3\n[Effect]\nEffectSpeed=2\nInEffect=0\nOutEffect=4\nOutDirection=2\n";

TEST_F(ShowTest, ASecondClickDuringTheLeaveEffectEndsTheOuterLoop) {
    Make(3, kByHandNoEnter);
    Start();
    ASSERT_EQ(platform.Pumps, 1);  // the first picture in one repaint
    // The click at leave step 3 steps the show itself: it finishes the leave effect
    // (steps 3-10) and shows the new slide in one repaint.
    platform.Script[4] = {PendingInput{PendingInput::LeftButtonDown}};
    core->OnLeftButtonDown();
    EXPECT_EQ(platform.Pumps, 1 + 3 + 8 + 1);  // nothing drawn over the new slide afterwards
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
    EXPECT_EQ(platform.Frames.back().Phase, 3);
}

TEST_F(ShowTest, FewerLeaveStepsFromTheSheetEndTheOuterLoop) {
    Make(3, "[Effect]\nEffectSpeed=0\nInEffect=3\nInDirection=8\nOutEffect=4\nOutDirection=2\n");
    Start();
    ASSERT_EQ(platform.Pumps, 50);
    // At leave step 11 of 50 the sheet makes the effects fast (10 steps) and the show
    // resumes: the leave effect is past its end, the new slide enters in 10 steps.
    platform.Hook[61] = [&] {
        core->Interrupted = true;
        ShowSettings fast = core->Settings;
        fast.EffectSpeed = 2;
        core->ApplySettings(fast, true);
        core->ResumeAfterDialog();
    };
    Tick();
    EXPECT_EQ(platform.Pumps, 61 + 10);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
    EXPECT_EQ(platform.Frames.back().Phase, 3);
    EXPECT_EQ(platform.Frames.back().EffectStep, 10);
}

TEST_F(ShowTest, AClickOnTheBarsBackgroundDoesNothing) {
    struct Case {
        PendingInput::Where Target;
        int Pumps;  // of the whole transition
        bool Interrupted;
    };
    // By hand: a click on the show window steps the show from inside the leave effect
    // (step 3 drawn again); one on the bar's background is no click at all.
    for (const Case& c : {Case{PendingInput::Bar, 20, false}, Case{PendingInput::ShowWindow, 21, false}}) {
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, "[Mode]\nPlaySpeed=3\n" + kWipes);
        Start();
        const int before = platform.Pumps;
        platform.Script[before + 3] = {PendingInput{PendingInput::LeftButtonDown, 0, c.Target},
                                       PendingInput{PendingInput::LeftButtonUp, 0, c.Target}};
        core->OnLeftButtonDown();
        EXPECT_EQ(platform.Pumps - before, c.Pumps) << c.Target;
        EXPECT_EQ(core->Interrupted, c.Interrupted) << c.Target;
        EXPECT_EQ(slides->CurrentIndex, 1) << c.Target;
        EXPECT_EQ(core->Phase, 1) << c.Target;
    }
}

}  // namespace
