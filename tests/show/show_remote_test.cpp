// Remote control's commands do what the media keys do, between transitions and from the
// input taken between effect steps.
#include <string>
#include <vector>

#include "show_fixture.h"

namespace {
PendingInput Key(int key) { return PendingInput{PendingInput::KeyDown, key}; }
PendingInput Remote(int command) { return PendingInput{PendingInput::Remote, command}; }

struct Outcome {
    int Shown, Phase, Pumps;
    bool Paused, Closed, TimerRunning;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "shown " << o.Shown << " phase " << o.Phase << " pumps " << o.Pumps << " paused " << o.Paused
               << " closed " << o.Closed << " timer " << o.TimerRunning;
}

struct Case {
    const char* Name;
    int Command, Key;  // the key that gives the same command
    bool PauseFirst;   // the show is paused before the command
    bool BetweenOnly = false;  // a transition runs only in a playing show, where Play does nothing
};
const Case kCases[] = {
    {"next", RemoteNext, KeyMediaNext, false},
    {"next, paused", RemoteNext, KeyMediaNext, true},
    {"previous", RemotePrevious, KeyMediaPrevious, false},
    {"play/pause", RemotePlayPause, KeyMediaPlayPause, false},
    {"play/pause, paused", RemotePlayPause, KeyMediaPlayPause, true},
    {"play, paused", RemotePlay, KeyMediaPlayPause, true, true},
    {"pause", RemotePause, KeyMediaPlayPause, false},
    {"stop", RemoteStop, KeyMediaStop, false},
};
}  // namespace

class RemoteTest : public ShowTest {
protected:
    // A timed four-slide show on slide 2; `input` arrives between transitions (step 0) or
    // at that pump of the next transition.
    Outcome Run(const Case& c, const PendingInput& input, int atPump) {
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(4, kWipes);
        Start();
        Tick();
        if (c.PauseFirst) core->OnKeyDown(KeyP);
        const int pumps = platform.Pumps;
        if (atPump == 0) {
            if (input.Type == PendingInput::Remote) core->OnRemoteCommand(input.Key);
            else core->OnKeyDown(input.Key);
        } else {
            platform.Script[pumps + atPump] = {input};
            if (c.PauseFirst) core->OnKeyDown(KeyP);  // it plays again, to be interrupted
            else Tick();
        }
        return {core->ShownIndex(), core->Phase, platform.Pumps - pumps, core->Paused, platform.ClosedWindow,
                platform.TimerRunning};
    }
};

TEST_F(RemoteTest, EachCommandDoesWhatItsMediaKeyDoes) {
    for (const Case& c : kCases) {
        // Between transitions, and in the leave and the enter effect of the next one.
        for (int atPump : {0, 3, 15}) {
            if (c.BetweenOnly && atPump) continue;
            const Outcome byKey = Run(c, Key(c.Key), atPump);
            const Outcome byRemote = Run(c, Remote(c.Command), atPump);
            EXPECT_EQ(byRemote, byKey) << c.Name << " at pump " << atPump;
        }
    }
}

TEST_F(RemoteTest, NextDuringATransitionFinishesItAndMovesOn) {
    Make(4, kWipes);
    Start();
    platform.Script[13] = {Remote(RemoteNext)};  // the leave effect from slide 1, step 3
    Tick();
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(core->ShownIndex(), 1);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
    EXPECT_LE(platform.Pumps, 14);  // no more effect steps
    EXPECT_TRUE(platform.TimerRunning);
    EXPECT_EQ(core->Settings.InEffect, 3);  // restored
}

TEST_F(RemoteTest, PlayAndPauseDoOnlyTheirHalf) {
    Make(3, kWipes);
    Start();
    core->OnRemoteCommand(RemotePlay);  // playing already
    EXPECT_TRUE(core->Playing());
    core->OnRemoteCommand(RemotePause);
    EXPECT_TRUE(core->Paused);
    core->OnRemoteCommand(RemotePause);  // paused already
    EXPECT_TRUE(core->Paused);
    core->OnRemoteCommand(RemotePlay);
    EXPECT_TRUE(core->Playing());
}

TEST_F(RemoteTest, ByHandThereIsNothingToPlay) {
    Make(3, "[Mode]\nPlaySpeed=3\n" + kWipes);
    Start();
    for (int command : {int(RemotePlayPause), int(RemotePlay), int(RemotePause)}) {
        core->OnRemoteCommand(command);
        EXPECT_FALSE(core->Paused) << command;
        EXPECT_FALSE(core->Playing()) << command;
    }
    core->OnRemoteCommand(RemoteNext);  // by hand too
    EXPECT_EQ(core->ShownIndex(), 1);
}
