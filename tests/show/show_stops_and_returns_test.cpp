// Where the show stops and how it comes back: a bar click whose release comes after the
// effect loop has returned, the end of a list that does not repeat, and switching the
// program away and back.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "show_fixture.h"

namespace {

PendingInput Press(int command) { return {PendingInput::LeftButtonDown, 0, PendingInput::BarControl, command}; }

// The press of a bar control is taken between two leave steps and stops the effect; the
// release reaches the control only once the loop has returned (a person's click lasts
// longer than a step), and the window runs the command then. It does what it says, and
// the transition does not stay frozen.
TEST_F(ShowTest, ABarClickWhoseReleaseComesAfterTheEffectLoop) {
    struct Case {
        const char* Name;
        std::string Ini;
        int Command;
        std::function<void(ShowTest&)> Check;
    };
    const std::string bar = "[Mode]\nShowControlBar=1\n";
    const Case cases[] = {
        {"Esci", kWipes + bar, CommandQuit,
         [](ShowTest& t) {
             EXPECT_TRUE(t.platform.ClosedWindow);
             EXPECT_EQ(ReadSettings(t.dir + "Brisu.ini").ShowControlBar, 1);
         }},
        {">> by hand", kWipes + "[Mode]\nShowControlBar=1\nPlaySpeed=3\n", CommandNext,
         [](ShowTest& t) {
             EXPECT_EQ(t.core->Phase, 1);
             EXPECT_FALSE(t.core->Interrupted);
             EXPECT_EQ(t.slides->CurrentIndex, 1);
             EXPECT_EQ(t.Centre(), Stored(kColours[1]));
             EXPECT_EQ(t.core->CurrentSlide->Title, "Slide 1");
         }},
        {"pause", kWipes + bar, CommandPlayPause,
         [](ShowTest& t) {
             EXPECT_TRUE(t.core->Paused);
             EXPECT_FALSE(t.platform.TimerRunning);
             EXPECT_EQ(t.core->Phase, 2);
             EXPECT_EQ(t.core->EffectStep, 3);
             // Play goes on from the step where the press stopped the effect.
             const int pumps = t.platform.Pumps;
             t.core->OnCommand(CommandPlayPause);
             EXPECT_EQ(t.core->Phase, 1);
             EXPECT_EQ(t.slides->CurrentIndex, 1);
             EXPECT_EQ(t.platform.Pumps - pumps, 8 + 10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, c.Ini);
        Start();
        platform.Script[platform.Pumps + 3] = {Press(c.Command)};
        if (core->AutoAdvance) Tick();
        else core->OnLeftButtonDown();
        ASSERT_TRUE(core->Interrupted);
        ASSERT_EQ(core->Phase, 2);
        core->OnCommand(c.Command);  // the release, after the loop
        c.Check(*this);
    }
}

// A show that does not repeat stops on its last picture, paused, with the list rewound
// and the first slide ready. "<<" then has nothing before it: it is disabled and does
// nothing, and ">>" shows the first slide with its own captions.
TEST_F(ShowTest, PreviousAfterTheShowHasStoppedAtTheEnd) {
    struct Case {
        const char* Name;
        std::function<void(ShowTest&)> Previous;
    };
    const Case cases[] = {
        {"the << button", [](ShowTest& t) { t.core->OnCommand(CommandPrevious); }},
        {"Previous", [](ShowTest& t) { t.core->Previous(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, kWipes + "[Mode]\nShowControlBar=1\n[Repeat]\nRepeatMode=0\n");
        Start();
        for (int i = 0; i < 3; ++i) Tick();
        ASSERT_TRUE(core->Paused);
        ASSERT_EQ(slides->CurrentIndex, -1);
        EXPECT_FALSE(core->PrevEnabled);
        EXPECT_FALSE(platform.Bar.PrevEnabled);
        EXPECT_TRUE(platform.Bar.NextEnabled);
        EXPECT_EQ(platform.Bar.Page, 3);  // the last picture is still on the screen
        c.Previous(*this);
        EXPECT_EQ(slides->CurrentIndex, -1);
        EXPECT_EQ(Centre(), Stored(kColours[2]));
        core->OnCommand(CommandNext);
        EXPECT_EQ(slides->CurrentIndex, 0);
        EXPECT_EQ(Centre(), Stored(kColours[0]));
        EXPECT_EQ(core->CurrentSlide->Title, "Slide 0");
        EXPECT_EQ(platform.Bar.Page, 1);
    }
}

// Played by hand without repeating, a click on the last slide asks "Terminare?" whether
// the bar is shown or hidden: Yes ends the show, No stays on the last slide, not paused,
// and the next click asks again.
TEST_F(ShowTest, ByHandTheLastSlideAsksToEndWithTheBarShownOrHidden) {
    for (const char* bar : {"1", "0"}) {
        SCOPED_TRACE(bar);
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(2, "[Mode]\nPlaySpeed=3\nShowControlBar=" + std::string(bar) + "\n[Repeat]\nRepeatMode=0\n" + kWipes);
        Start();
        core->OnLeftButtonDown();
        ASSERT_EQ(slides->CurrentIndex, 1);
        platform.Answer = MessageAnswer::No;
        const int pumps = platform.Pumps;
        core->OnLeftButtonDown();
        EXPECT_EQ(platform.Asked, std::vector<std::string>{"Terminare?"});
        EXPECT_FALSE(core->Paused);
        EXPECT_EQ(core->Phase, 1);
        EXPECT_EQ(slides->CurrentIndex, 1);
        EXPECT_EQ(Centre(), Stored(kColours[1]));
        EXPECT_EQ(platform.Pumps, pumps);  // no leave step drawn
        core->OnKeyDown(KeySpace);
        EXPECT_EQ(platform.Asked.size(), 2u);
        EXPECT_EQ(platform.Pumps, pumps);
        platform.Answer = MessageAnswer::Yes;
        core->OnLeftButtonDown();
        EXPECT_TRUE(platform.ClosedWindow);
    }
}

// Switching away and back: only what was running goes on.
TEST_F(ShowTest, ComingBackResumesOnlyWhatWasRunning) {
    struct Case {
        const char* Name;
        std::string Ini;
        std::function<void(ShowTest&)> Before;  // brings the show where it is switched away
        int Phase, EffectStep, Index;           // where coming back leaves it
        bool Paused, TimerRunning;
    };
    const std::string byHand = "[Mode]\nPlaySpeed=3\n";
    const Case cases[] = {
        {"by hand, between slides", kWipes + byHand, [](ShowTest&) {}, 1, 10, 0, false, false},
        {"timed, paused between slides", kWipes, [](ShowTest& t) { t.core->OnCommand(CommandPlayPause); }, 1, 10, 0,
         true, false},
        {"timed, paused in the leave effect", kWipes,
         [](ShowTest& t) {
             t.platform.Script[t.platform.Pumps + 4] = {Press(CommandPlayPause), PendingInput{PendingInput::LeftButtonUp, 0, PendingInput::BarControl, CommandPlayPause}};
             t.Tick();
         },
         2, 4, 1, true, false},
        {"timed, between slides", kWipes, [](ShowTest&) {}, 1, 10, 0, false, true},
        {"timed, switched away in the leave effect", kWipes,
         [](ShowTest& t) {
             t.platform.Hook[t.platform.Pumps + 2] = [&t] { t.core->OnActivate(false); };
             t.Tick();
         },
         1, 10, 1, false, true},
        {"by hand, switched away in the leave effect", kWipes + byHand,
         [](ShowTest& t) {
             t.platform.Hook[t.platform.Pumps + 2] = [&t] { t.core->OnActivate(false); };
             t.core->OnLeftButtonDown();
         },
         1, 10, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, c.Ini);
        Start();
        c.Before(*this);
        if (!platform.Minimised) core->OnActivate(false);
        ASSERT_TRUE(platform.Minimised);
        core->OnActivate(true);
        EXPECT_EQ(core->Phase, c.Phase);
        if (c.Phase > 1) EXPECT_EQ(core->EffectStep, c.EffectStep);
        else EXPECT_EQ(Centre(), Stored(kColours[c.Index]));
        EXPECT_EQ(slides->CurrentIndex, c.Index);
        EXPECT_EQ(core->Paused, c.Paused);
        EXPECT_EQ(platform.TimerRunning, c.TimerRunning);
        // A show by hand still answers the next click.
        if (!core->AutoAdvance) {
            core->OnLeftButtonDown();
            EXPECT_EQ(slides->CurrentIndex, c.Index + 1);
        }
    }
}

// Paused in the middle of a transition, the view size changes: the effect starts over
// at step 1 (Play continues from there) and the screen shows that step drawn from the
// pictures at their new size, not the half-drawn composition scaled.
TEST_F(ShowTest, AnotherViewSizeWhilePausedInATransitionShowsItsFirstStep) {
    struct Case {
        const char* Name;
        int PausePump;  // from the timer: 10 leave steps, then 10 enter steps
        int Phase;
        int ViewSize;  // smaller (the pictures are scaled down) or larger (read again)
    };
    for (const Case& c : {Case{"leaving, smaller", 6, 2, 0}, Case{"entering, smaller", 16, 3, 0},
                          Case{"leaving, larger", 6, 2, 2}, Case{"entering, larger", 16, 3, 2}}) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, kWipes + "[Mode]\nShowControlBar=1\n");
        Start();
        platform.Script[platform.Pumps + c.PausePump] = {Press(CommandPlayPause),
                                                         PendingInput{PendingInput::LeftButtonUp, 0, PendingInput::BarControl, CommandPlayPause}};
        Tick();
        ASSERT_TRUE(core->Paused);
        ASSERT_EQ(core->Phase, c.Phase);
        ASSERT_GT(core->EffectStep, 3);
        ShowSettings other = core->Settings;
        other.ViewSize = c.ViewSize;
        platform.Sheet = {true, other, 0, false};
        const size_t plans = platform.Plans.size();
        core->OnCommand(CommandSettings);
        ASSERT_TRUE(core->Paused);
        EXPECT_EQ(core->EffectStep, 1);
        // What step 1 draws from the pictures at the new size.
        auto expected = std::make_unique<ZIsm>();
        expected->CopyImage(*core->CurrentPicture, kStoreAny);
        const bool entering = c.Phase == 3;
        RunTransitionStep(expected, core->CurrentPicture.get(), core->NextPicture.get(), 10, 1, entering ? 3 : 4,
                          entering ? 8 : 2, core->PictureRect, core->ClientRect, core->Settings.BGColor, entering);
        const ZIsm& shown = *core->Composition;
        ASSERT_EQ(shown.Width(), expected->Width());
        ASSERT_EQ(shown.Height, expected->Height);
        EXPECT_EQ(shown.Width(), core->CurrentPicture->Width());
        EXPECT_EQ(0, std::memcmp(shown.DataBlock->Data + shown.BitsOffset, expected->DataBlock->Data + expected->BitsOffset,
                                 size_t(shown.Height) * shown.RowBytes));
        // And every paint since the sheet closed showed it, at the new picture rectangle:
        // never the half-drawn composition scaled, not even for one frame.
        ASSERT_GT(platform.Plans.size(), plans);
        EXPECT_EQ(platform.Plans.back().CompositionAt, core->PictureRect);
        const uint64_t centre = ModelGet(*expected, expected->Width() / 2, expected->Height / 2);
        for (size_t i = plans; i < platform.Frames.size(); ++i) EXPECT_EQ(platform.Frames[i].Centre, centre) << "paint " << i - plans;
        // Play continues from step 1 and the slide ends whole.
        core->OnCommand(CommandPlayPause);
        EXPECT_EQ(core->Phase, 1);
        EXPECT_EQ(slides->CurrentIndex, 1);
        EXPECT_EQ(Centre(), Stored(kColours[1]));
    }
}

}  // namespace
