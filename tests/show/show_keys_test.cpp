// The keys that go through the album in any mode, pause a timed show and change its
// interval, the media keys and the mouse wheel: between transitions and from the input
// taken between effect steps.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "show_fixture.h"

namespace {

PendingInput Key(int key) { return PendingInput{PendingInput::KeyDown, key}; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// With kWipes each effect has 10 steps: the first picture's enter effect takes pumps 1-10,
// a transition 20 more.
TEST_F(ShowTest, NextKeysMoveOnInATimedShowAndStartTheTimerAgain) {
    for (int key : {int(KeyRight), int(KeyDown), int(KeyMediaNext), int(KeyWheelDown)}) {
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, kWipes);
        Start();
        ASSERT_TRUE(core->Playing());
        platform.TimerStarts.clear();
        const int pumps = platform.Pumps;
        core->OnKeyDown(key);
        EXPECT_EQ(slides->CurrentIndex, 1) << key;
        EXPECT_EQ(core->ShownIndex(), 1) << key;
        EXPECT_EQ(Centre(), Stored(kColours[1])) << key;
        EXPECT_EQ(platform.Pumps - pumps, 20) << key;  // with its effects
        EXPECT_EQ(platform.TimerStarts, std::vector<int>{5000}) << key;
        EXPECT_TRUE(platform.TimerRunning) << key;
    }
}

TEST_F(ShowTest, NextKeyDuringATransitionFinishesItAtOnce) {
    Make(4, kWipes);
    Start();
    platform.Script[13] = {Key(KeyRight)};  // the leave effect from slide 1, step 3
    Tick();
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
    EXPECT_LE(platform.Pumps, 14);  // no more effect steps
    EXPECT_TRUE(platform.TimerRunning);
    EXPECT_EQ(core->Settings.InEffect, 3);  // restored
    EXPECT_EQ(core->Settings.OutEffect, 4);
    // During the enter effect of slide 3 it goes on to slide 4.
    platform.Script[platform.Pumps + 15] = {Key(KeyRight)};
    Tick();
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 3);
    EXPECT_EQ(core->ShownIndex(), 3);
    EXPECT_EQ(Centre(), Stored(kColours[3]));
}

TEST_F(ShowTest, NextKeyByHandAndAtTheEnd) {
    Make(2, "[Mode]\nPlaySpeed=3\n[Repeat]\nRepeatMode=0\n" + kWipes);
    Start();
    core->OnKeyDown(KeyRight);
    EXPECT_EQ(core->ShownIndex(), 1);
    EXPECT_TRUE(platform.TimerStarts.empty());
    // By hand the last slide asks whether to end, as Enter does.
    platform.Answer = MessageAnswer::No;
    core->OnKeyDown(KeyWheelDown);
    EXPECT_EQ(platform.Asked, std::vector<std::string>{"Terminare?"});
    EXPECT_EQ(core->ShownIndex(), 1);
}

TEST_F(ShowTest, NextKeyAtTheEndOfATimedShowThatStops) {
    Make(2, kWipes + "[Repeat]\nRepeatMode=0\n");
    Start();
    core->OnKeyDown(KeyRight);
    ASSERT_EQ(core->ShownIndex(), 1);
    const int pumps = platform.Pumps;
    core->OnKeyDown(KeyRight);  // nothing after the last
    EXPECT_EQ(platform.Pumps, pumps);
    EXPECT_TRUE(platform.Asked.empty());
    EXPECT_FALSE(core->Paused);
}

TEST_F(ShowTest, NextKeyInAPausedShowStaysPaused) {
    Make(3, kWipes);
    Start();
    core->OnKeyDown(KeyP);
    ASSERT_TRUE(core->Paused);
    platform.TimerStarts.clear();
    const int pumps = platform.Pumps;
    core->OnKeyDown(KeyRight);
    EXPECT_EQ(core->ShownIndex(), 1);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
    EXPECT_EQ(platform.Pumps - pumps, 20);  // the whole transition, though paused
    EXPECT_TRUE(core->Paused);
    EXPECT_TRUE(platform.TimerStarts.empty());
}

TEST_F(ShowTest, PreviousKeysGoBackInAnyMode) {
    for (int key : {int(KeyLeft), int(KeyUp), int(KeyMediaPrevious), int(KeyWheelUp)}) {
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, kWipes);
        Start();
        core->OnKeyDown(key);  // nothing before the first
        EXPECT_EQ(core->ShownIndex(), 0) << key;
        Tick();
        Tick();
        ASSERT_EQ(core->ShownIndex(), 2);
        platform.TimerStarts.clear();
        core->OnKeyDown(key);
        EXPECT_EQ(core->ShownIndex(), 1) << key;
        EXPECT_EQ(slides->CurrentIndex, 1) << key;
        EXPECT_EQ(Centre(), Stored(kColours[1])) << key;
        EXPECT_EQ(platform.TimerStarts, std::vector<int>{5000}) << key;
    }
}

TEST_F(ShowTest, PreviousKeyDuringALeaveEffectGoesBeforeTheSlideOnTheScreen) {
    Make(4, kWipes);
    Start();
    Tick();
    ASSERT_EQ(core->ShownIndex(), 1);
    platform.Script[platform.Pumps + 3] = {Key(KeyLeft)};  // slide 2 is leaving for slide 3
    Tick();
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(core->ShownIndex(), 0);
    EXPECT_EQ(Centre(), Stored(kColours[0]));
    // And on from there: the next slide is slide 2 again.
    core->OnKeyDown(KeyRight);
    EXPECT_EQ(core->ShownIndex(), 1);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
}

TEST_F(ShowTest, HomeAndEndGoToTheFirstAndTheLastSlide) {
    Make(5, "[Mode]\nPlaySpeed=3\n" + kWipes);
    Start();
    core->OnKeyDown(KeyEnd);
    EXPECT_EQ(core->ShownIndex(), 4);
    EXPECT_EQ(Centre(), Stored(kColours[4]));
    const int pumps = platform.Pumps;
    core->OnKeyDown(KeyEnd);  // there already
    EXPECT_EQ(platform.Pumps, pumps);
    core->OnKeyDown(KeyHome);
    EXPECT_EQ(core->ShownIndex(), 0);
    EXPECT_EQ(Centre(), Stored(kColours[0]));
    // The one after the first is preloaded: Right shows slide 2.
    core->OnKeyDown(KeyRight);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
    // An unreadable last slide leaves the album; End shows the new last one.
    std::remove((dir + "p4.bmp").c_str());
    core->OnKeyDown(KeyEnd);
    EXPECT_EQ(slides->LastIndex, 3);
    EXPECT_EQ(core->ShownIndex(), 3);
    EXPECT_EQ(Centre(), Stored(kColours[3]));
    // From a leave effect, at once.
    core->OnKeyDown(KeyHome);
    platform.Script[platform.Pumps + 2] = {Key(KeyEnd)};
    core->OnKeyDown(KeyRight);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(core->ShownIndex(), 3);
    EXPECT_EQ(Centre(), Stored(kColours[3]));
}

TEST_F(ShowTest, PAndPlayPausePauseAndResumeATimedShow) {
    for (int key : {int(KeyP), int(KeyMediaPlayPause)}) {
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, kWipes);
        Start();
        core->OnKeyDown(key);
        EXPECT_TRUE(core->Paused) << key;
        EXPECT_FALSE(platform.TimerRunning) << key;
        core->OnKeyDown(key);
        EXPECT_FALSE(core->Paused) << key;
        EXPECT_EQ(core->ShownIndex(), 1) << key;  // resumed: on to the next slide, as the play button does
        // During a leave effect: it stops at that step and goes on from it.
        platform.Script[platform.Pumps + 4] = {Key(key)};
        Tick();
        EXPECT_TRUE(core->Paused) << key;
        EXPECT_EQ(core->Phase, 2) << key;
        EXPECT_EQ(core->EffectStep, 4) << key;
        core->OnKeyDown(key);
        EXPECT_EQ(core->Phase, 1) << key;
        EXPECT_EQ(core->ShownIndex(), 2) << key;
    }
    // By hand there is nothing to pause.
    TearDown();
    SetUp();
    platform = FakePlatform{};
    Make(3, "[Mode]\nPlaySpeed=3\n" + kWipes);
    Start();
    core->OnKeyDown(KeyP);
    EXPECT_FALSE(core->Paused);
    EXPECT_EQ(core->ShownIndex(), 0);
}

TEST_F(ShowTest, MediaStopEndsTheShowAsEscape) {
    Make(3, kWipes);
    Start();
    platform.Script[13] = {Key(KeyMediaStop)};
    Tick();
    EXPECT_TRUE(platform.ClosedWindow);
    EXPECT_EQ(core->EffectStep, 3);
    EXPECT_EQ(platform.Pumps, 13);
}

TEST_F(ShowTest, PlusAndMinusChangeTheIntervalLive) {
    Make(3, kWipes);  // medium: 5 s
    Start();
    ASSERT_TRUE(platform.TimerRunning);
    platform.TimerStarts.clear();
    core->OnKeyDown(KeyPlus);
    EXPECT_EQ(core->Interval, 6000);
    EXPECT_EQ(platform.TimerStarts, std::vector<int>{6000});  // the wait starts again with it
    EXPECT_EQ(core->Settings.IntervalMs, 6000);
    EXPECT_EQ(core->Settings.PlaySpeed, 1);
    // The notice line, over the picture, for a second.
    ASSERT_FALSE(platform.Plans.empty());
    EXPECT_TRUE(platform.Plans.back().Notice.Shown);
    EXPECT_EQ(platform.Plans.back().Notice.Text, "Intervallo: 6 s");
    for (int i = 0; i < 8; ++i) core->OnKeyDown(KeyMinus);
    EXPECT_EQ(core->Interval, 500);  // 5, 4, 3, 2.5, 2, 1.5, 1, 0.5, and no lower
    EXPECT_EQ(core->Settings.PlaySpeed, 2);
    EXPECT_EQ(platform.Plans.back().Notice.Text, "Intervallo: 0,5 s");
    core->OnKeyDown(KeyPlus);
    core->OnKeyDown(KeyPlus);
    EXPECT_EQ(core->Interval, 1500);
    core->OnNoticeTimer();
    EXPECT_FALSE(platform.Plans.back().Notice.Shown);
    // Taken between effect steps too; the effect goes on.
    platform.Script[platform.Pumps + 3] = {Key(KeyPlus)};
    Tick();
    EXPECT_EQ(core->Interval, 2000);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(core->ShownIndex(), 1);
    EXPECT_EQ(platform.TimerStarts.back(), 2000);
    // Nothing is written until the show ends; then the interval and the nearest speed.
    EXPECT_EQ(ReadText(dir + "Brisu.ini").find("IntervalSeconds"), std::string::npos);
    core->OnKeyDown(KeyEscape);
    EXPECT_EQ(ReadSettings(dir + "Brisu.ini").IntervalMs, 2000);
    EXPECT_EQ(ReadSettings(dir + "Brisu.ini").PlaySpeed, 2);
    EXPECT_NE(ReadText(dir + "Brisu.ini").find("IntervalSeconds=2\n"), std::string::npos);
}

TEST_F(ShowTest, PlusAndMinusStartFromAFreeIntervalAndNotByHand) {
    Make(3, kWipes + "[Mode]\nPlaySpeed=0\nIntervalSeconds=2,5\n");
    Start();
    EXPECT_EQ(platform.TimerStarts, std::vector<int>{2500});
    core->OnKeyDown(KeyPlus);
    EXPECT_EQ(core->Interval, 3000);
    EXPECT_EQ(core->Settings.PlaySpeed, 1);  // 3 s is nearer 5 s than 0.5 s
    TearDown();
    SetUp();
    platform = FakePlatform{};
    Make(3, kWipes + "[Mode]\nPlaySpeed=3\n");
    Start();
    core->OnKeyDown(KeyPlus);
    EXPECT_FALSE(core->NoticeShown);
    EXPECT_EQ(core->Settings.IntervalMs, 0);
    core->OnKeyDown(KeyEscape);
    EXPECT_EQ(ReadText(dir + "Brisu.ini").find("IntervalSeconds"), std::string::npos);
}

}  // namespace
