#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "show_fixture.h"

namespace {

TEST_F(ShowTest, ClientRectAndTheFirstPicture) {
    Make(3, kWipes);
    Start();
    EXPECT_TRUE(platform.Visible);
    EXPECT_EQ(core->ClientRect, (ZRect{0, 0, 322, 242}));
    EXPECT_EQ(core->Phase, 1);
    EXPECT_TRUE(core->Started);
    EXPECT_EQ(slides->CurrentIndex, 0);
    EXPECT_EQ(Centre(), Stored(kColours[0]));
    EXPECT_TRUE(core->NextLoaded);  // slide 2 preloaded
    EXPECT_EQ(platform.TimerStarts, std::vector<int>{5000});
    // The first picture has no leave effect; the enter effect drew 10 steps.
    EXPECT_EQ(platform.Pumps, 10);
}

TEST_F(ShowTest, WholeShowThroughTheEndOfTheList) {
    Make(3, kWipes + "[Repeat]\nRepeatMode=0\n");
    Start();
    for (int slide = 1; slide < 3; ++slide) {
        const size_t before = platform.Frames.size();
        Tick();
        // Leave: the scroll moves the old picture out; enter: the centre wipe grows the new one.
        bool sawOldLeaving = false, sawNewWhole = false;
        for (size_t i = before; i < platform.Frames.size(); ++i) {
            const auto& f = platform.Frames[i];
            if (f.Phase == 2 && f.EffectStep == 1) sawOldLeaving = f.Centre == Stored(kColours[slide - 1]);
            if (f.Phase == 3 && f.EffectStep == 10) sawNewWhole = f.Centre == Stored(kColours[slide]);
        }
        EXPECT_TRUE(sawOldLeaving) << slide;
        EXPECT_TRUE(sawNewWhole) << slide;
        EXPECT_EQ(slides->CurrentIndex, slide);
        EXPECT_EQ(core->CurrentSlide->Title, "Slide " + std::to_string(slide));
    }
    // Past the end with repeat 0: paused on the last picture, the first one preloaded.
    Tick();
    EXPECT_TRUE(core->Paused);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(Centre(), Stored(kColours[2]));
    EXPECT_EQ(slides->CurrentIndex, -1);  // rewound
    EXPECT_EQ(ModelGet(*core->NextPicture, 10, 10), Stored(kColours[0]));
    // Play starts again with slide 1 and its transition.
    core->OnCommand(CommandPlayPause);
    EXPECT_FALSE(core->Paused);
    EXPECT_EQ(slides->CurrentIndex, 0);
    EXPECT_EQ(Centre(), Stored(kColours[0]));
}

TEST_F(ShowTest, FramesOfTheShowAreTheEffectsOwn) {
    Make(3, kWipes);
    platform.KeepPhase = 3, platform.KeepStep = 6, platform.KeepIndex = 1;
    Start();
    Tick();
    ASSERT_FALSE(platform.Kept.empty());
    // The same step drawn directly: slide 2's prepared picture entering with the centre wipe.
    ZIsm picture;
    ASSERT_TRUE(LoadWithCommonDecoder(picture, dir + "p1.bmp"));
    ASSERT_TRUE(core->PreparePicture(picture));
    auto composition = std::make_unique<ZIsm>();
    ASSERT_TRUE(composition->CopyImage(picture, kStoreAny));
    const ZRect rect = CentreRect(picture.Width(), picture.Height, core->ClientRect);
    RunTransitionStep(composition, &picture, nullptr, 10, 6, 3, 8, rect, core->ClientRect, 0, true);
    const std::vector<uint8_t> expected(composition->DataBlock->Data + composition->BitsOffset,
                                        composition->DataBlock->Data + composition->BitsOffset +
                                            int64_t(composition->Height) * composition->RowBytes);
    EXPECT_EQ(platform.Kept, expected);
}

TEST_F(ShowTest, RepeatAllWrapsWithTheNormalTransition) {
    Make(2, kWipes);
    Start();
    Tick();
    const int pumps = platform.Pumps;
    Tick();  // past the last slide: the first comes back
    EXPECT_EQ(slides->CurrentIndex, 0);
    EXPECT_EQ(Centre(), Stored(kColours[0]));
    EXPECT_EQ(platform.Pumps - pumps, 20);  // a leave and an enter effect of 10 steps
}

TEST_F(ShowTest, EscapeDuringALeaveEffectEndsTheShow) {
    Make(3, kWipes);
    Start();
    platform.Script[13] = {PendingInput{PendingInput::KeyDown, KeyEscape}};
    Tick();
    EXPECT_TRUE(platform.ClosedWindow);
    EXPECT_EQ(core->Phase, 2);
    EXPECT_EQ(core->EffectStep, 3);
    EXPECT_EQ(platform.Pumps, 13);  // nothing drawn after it
    std::ifstream ini(dir + "Brisu.ini");
    std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ShowControlBar=0"), std::string::npos);
}

TEST_F(ShowTest, OtherKeysDoNotStopAnEffect) {
    Make(3, kWipes);
    Start();
    platform.Script[12] = {PendingInput{PendingInput::KeyDown, 'A'}, PendingInput{PendingInput::KeyDown, KeySpace}};
    Tick();
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_EQ(platform.Pumps, 30);
}

TEST_F(ShowTest, PauseDuringALeaveEffectAndPlayFromThatStep) {
    Make(3, kWipes + "[Mode]\nShowControlBar=1\n");
    Start();
    PendingInput pause{PendingInput::LeftButtonUp, 0, PendingInput::BarControl, CommandPlayPause};
    platform.Script[14] = {PendingInput{PendingInput::LeftButtonDown, 0, PendingInput::BarControl, CommandPlayPause}, pause};
    Tick();
    EXPECT_TRUE(core->Paused);
    EXPECT_EQ(core->Phase, 2);
    EXPECT_EQ(core->EffectStep, 4);
    EXPECT_FALSE(platform.TimerRunning);
    EXPECT_FALSE(platform.Bar.Playing);
    core->OnCommand(CommandPlayPause);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
    // The leave effect went on from step 4, drawn again: 7 more leave steps, 10 enter steps.
    EXPECT_EQ(platform.Pumps, 14 + 7 + 10);
}

TEST_F(ShowTest, NextWhilePausedMovesOnWithoutEffectsOrTimer) {
    Make(3, kWipes + "[Mode]\nShowControlBar=1\n");
    Start();
    core->OnCommand(CommandPlayPause);  // pause
    platform.TimerStarts.clear();
    const int pumps = platform.Pumps;
    core->OnCommand(CommandNext);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
    EXPECT_EQ(platform.Pumps - pumps, 1);  // one plain repaint for the enter phase
    EXPECT_TRUE(platform.TimerStarts.empty());
    EXPECT_EQ(core->Settings.InEffect, 3);  // restored
    EXPECT_EQ(core->Settings.OutEffect, 4);
}

TEST_F(ShowTest, PreviousShowsTheSlideBeforeWithoutReadingAgain) {
    Make(3, "[Mode]\nPlaySpeed=3\n" + kWipes);
    Start();
    core->OnLeftButtonDown();  // by hand to slide 2
    ASSERT_EQ(slides->CurrentIndex, 1);
    core->OnRightButtonDown();
    EXPECT_EQ(slides->CurrentIndex, 0);
    EXPECT_EQ(Centre(), Stored(kColours[0]));
    // The next picture is slide 2 again; remove its file: it is not read again.
    std::remove((dir + "p1.bmp").c_str());
    core->OnLeftButtonDown();
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
    EXPECT_EQ(slides->LastIndex, 2);
}

TEST_F(ShowTest, UnreadablePicturesAreDroppedAndTheCountShrinks) {
    Make(2, kWipes + "[Mode]\nShowControlBar=1\n", {"!" + std::string("/nonexistent/bad.jpg"), "!"});
    // Order: p0, p1, bad, empty; move the bad ones to the middle.
    std::swap(slides->Items[1], slides->Items[2]);
    Start();
    EXPECT_EQ(slides->LastIndex, 2);  // the bad slide after p0 was dropped at preload
    EXPECT_EQ(platform.Bar.PageCount, 3);
    Tick();
    EXPECT_EQ(Centre(), Stored(kColours[1]));
}

TEST_F(ShowTest, AFifoAsASlideIsDroppedLikeAnUnreadablePicture) {
    const std::string fifo = dir + "pipe.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Make(2, kWipes, {"!" + fifo, "!/dev/zero"});
    std::rotate(slides->Items.begin() + 1, slides->Items.begin() + 2, slides->Items.end());  // p0, fifo, zero, p1
    auto starting = std::async(std::launch::async, [&] { return slides->StartShow(); });
    if (starting.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the FIFO is still being opened after 5 s";
        for (int i = 0; i < 10; ++i) close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    ASSERT_TRUE(starting.get());
    EXPECT_EQ(slides->LastIndex, 1);  // p0 and p1 stay
    Tick();
    EXPECT_EQ(Centre(), Stored(kColours[1]));
}

TEST_F(ShowTest, TheStartRemovesTheCopyOfASettingsWriteCutShort) {
    std::ofstream(dir + "Brisu.ini.new") << "[Mode]\nPlay";
    Make(1, "[Mode]\nPlaySpeed=2\n");
    struct stat info {};
    EXPECT_NE(stat((dir + "Brisu.ini.new").c_str(), &info), 0);
    EXPECT_EQ(core->Settings.PlaySpeed, 2);
}

TEST_F(ShowTest, AMillionMissingPicturesLeaveInOnePass) {
    // Before the one picture, a million that cannot be read: they go together, and the
    // bar's count is told once, not once for each of them.
    Make(1, kWipes + "[Mode]\nShowControlBar=1\n");
    constexpr int kMissing = 1000000;
    std::vector<std::unique_ptr<SlideItem>> items(kMissing + 1);
    for (int i = 0; i < kMissing; ++i) items[size_t(i)] = std::make_unique<SlideItem>(SlideItem{dir + "gone/" + std::to_string(i) + ".jpg"});
    items[kMissing] = std::move(slides->Items[0]);
    slides->Items = std::move(items);
    slides->LastIndex = kMissing;
    platform.CountRefreshes = 0;
    Start();
    EXPECT_EQ(slides->LastIndex, 0);
    EXPECT_EQ(slides->Item(0).Title, "Slide 0");
    EXPECT_LE(platform.CountRefreshes, 3);  // the removal, then the first picture's page
    EXPECT_EQ(platform.CountShown, 1);
    EXPECT_EQ(Centre(), Stored(kColours[0]));
}

TEST_F(ShowTest, SettingsChangedDuringAnEffectRestartIt) {
    Make(3, kWipes);
    Start();
    // The settings sheet opens from the bar in the middle of the leave effect: the click
    // interrupts, the sheet's OK applies a new leave effect, and the show resumes.
    int restartedAt = -1;
    platform.Hook[15] = [&] {
        core->Interrupted = true;
        ShowSettings changed = core->Settings;
        changed.OutEffect = 2;
        core->ApplySettings(changed, true);
        EXPECT_EQ(core->EffectStep, 1);  // starts over
        EXPECT_EQ(Centre(), Stored(kColours[0]));
        restartedAt = platform.Pumps;
        core->ResumeAfterDialog();
    };
    Tick();
    EXPECT_EQ(restartedAt, 15);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_EQ(Centre(), Stored(kColours[1]));
    EXPECT_EQ(platform.Pumps, 15 + 10 + 10);  // the new leave effect whole, then the enter effect
    EXPECT_EQ(core->CurrentSlide->Title, "Slide 1");  // swapped once
}

TEST_F(ShowTest, DeactivationDuringATransitionAndBack) {
    Make(3, kWipes);
    Start();
    platform.Hook[12] = [&] { core->OnActivate(false); };
    Tick();
    EXPECT_TRUE(platform.Minimised);
    EXPECT_EQ(core->Phase, 2);
    EXPECT_EQ(core->EffectStep, 2);
    EXPECT_TRUE(core->Interrupted);
    core->OnActivate(true);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_EQ(platform.Pumps, 12 + 9 + 10);  // the leave effect goes on from step 2
}

TEST_F(ShowTest, AClickOnTheBarStopsAndAMouseMoveResumes) {
    Make(3, kWipes);
    Start();
    // A click on a bar control whose command does not resume (a page field, say).
    platform.Script[13] = {PendingInput{PendingInput::LeftButtonDown, 0, PendingInput::BarControl, 0}};
    Tick();
    EXPECT_TRUE(core->Interrupted);
    EXPECT_EQ(core->Phase, 2);
    core->OnMouseMove();
    EXPECT_FALSE(core->Interrupted);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
}

TEST_F(ShowTest, AnotherViewSizeRescalesThePictures) {
    Make(3, kWipes);
    Start();
    ASSERT_EQ(core->Composition->Width(), 160);  // view size 1 on 240 rows, 200 x 150
    ShowSettings larger = core->Settings;
    larger.ViewSize = 2;  // 240 x 9 / 10 = 216 rows for the longer side
    core->ApplySettings(larger, true);
    EXPECT_EQ(core->Composition->Width(), 216);
    EXPECT_EQ(core->CurrentPicture->Width(), 216);
    EXPECT_EQ(core->NextPicture->Width(), 216);  // slide 2, 220 x 150
    EXPECT_EQ(core->EffectStep, 1);
    EXPECT_TRUE(core->AreaDirty);
    EXPECT_EQ(core->PictureArea.top, 1);
    EXPECT_EQ(ReadSettings(dir + "Brisu.ini").ViewSize, 2);
    ShowSettings quiet = core->Settings;
    quiet.SoundPath = "/x/a.wav";
    platform.SoundLog.clear();
    core->SoundPending = false;
    core->ApplySettings(quiet, true);
    EXPECT_TRUE(core->SoundPending);
    EXPECT_EQ(platform.SoundLog, (std::vector<std::string>{"stop wav", "stop midi"}));
    Tick();
    EXPECT_EQ(platform.SoundLog.back(), "wav /x/a.wav loop");
}

TEST_F(ShowTest, RandomEffectsStoreTheirDirections) {
    Make(3, "[Effect]\nEffectSpeed=2\nInEffect=11\nOutEffect=11\n");
    core->RandomClock = [] { return int64_t(1000000025 + 16); };  // r = 16: wipe, direction 8
    Start();
    EXPECT_EQ(core->Settings.InDirection, 8);
    EXPECT_EQ(core->Settings.InEffect, 11);
    core->RandomClock = [] { return int64_t(1000000025 + 20); };  // r = 20: scroll, direction 4
    Tick();
    EXPECT_EQ(core->Settings.OutDirection, 4);
    ShowSettings stored = core->Settings;
    core->ApplySettings(stored, true);
    EXPECT_EQ(ReadSettings(dir + "Brisu.ini").OutDirection, 4);
}

TEST_F(ShowTest, StepsArePacedOneDisplayFrameApart) {
    Make(2, kWipes);
    Start();
    EXPECT_NEAR(platform.Now, 10 * 1000.0 / 60.0, 1e-6);  // ten enter steps, one frame each
}

TEST_F(ShowTest, ManualModeAsksToEndAtTheLastSlide) {
    Make(2, "[Mode]\nPlaySpeed=3\nShowControlBar=1\n[Repeat]\nRepeatMode=0\n" + kWipes);
    Start();
    EXPECT_FALSE(core->AutoAdvance);
    EXPECT_TRUE(platform.TimerStarts.empty());
    core->OnLeftButtonDown();
    ASSERT_EQ(slides->CurrentIndex, 1);
    EXPECT_FALSE(core->NextEnabled);
    platform.Answer = MessageAnswer::No;
    core->OnLeftButtonDown();
    EXPECT_EQ(platform.Asked, std::vector<std::string>{"Terminare?"});
    EXPECT_FALSE(platform.ClosedWindow);
    EXPECT_EQ(slides->CurrentIndex, 1);
    platform.Answer = MessageAnswer::Yes;
    core->OnKeyDown(KeyEnter);
    EXPECT_TRUE(platform.ClosedWindow);
}

TEST_F(ShowTest, SoundStartsAndStopsAtItsMoments) {
    Make(3, kWipes + "[Background]\nSoundPath=/music/a.MID\nWannaRepeatSound=1\n");
    Start();
    EXPECT_EQ(platform.SoundLog, (std::vector<std::string>{"stop wav", "stop midi", "midi /music/a.MID"}));
    Tick();
    EXPECT_EQ(platform.SoundLog.size(), 3u);  // playing on
    core->OnMidiFinished(true);
    Tick();  // starts again at the next advance
    EXPECT_EQ(platform.SoundLog.back(), "midi /music/a.MID");
    platform.SoundLog.clear();
    core->Hide();
    EXPECT_EQ(platform.SoundLog, (std::vector<std::string>{"stop wav", "stop midi"}));
    EXPECT_TRUE(core->SoundPending);
    platform.SoundLog.clear();
    core->PlaySoundFile("/x/loop.wav", true, true);
    core->PlaySoundFile("/x/song.midi", true, false);  // four letters: no known kind
    EXPECT_EQ(platform.SoundLog, std::vector<std::string>{"wav /x/loop.wav loop"});
}

// Compressed music by its ending, in any case; WAV and MID keep their last-three-letters
// rule. Music stops with MIDI, whose slot it shares.
TEST_F(ShowTest, MusicFilesPlayByTheirEnding) {
    Make(2, kWipes);
    struct Case {
        const char* Path;
        bool Repeat;
        std::vector<std::string> Log;
    };
    const Case cases[] = {
        {"/m/a.mp3", true, {"music /m/a.mp3 loop"}},
        {"/m/a.OGG", false, {"music /m/a.OGG"}},
        {"/m/a.oga", true, {"music /m/a.oga loop"}},
        {"/m/a.Opus", false, {"music /m/a.Opus"}},
        {"/m/a.flac", true, {"music /m/a.flac loop"}},
        {"/m/a.wav", true, {"wav /m/a.wav loop"}},
        {"/m/a.mid", true, {"midi /m/a.mid"}},
        {"/m/amp3", true, {}},      // no ending: its last three letters name no kind
        {"/m.ogg/a", true, {}},     // the dot of a folder
        {"/m/a.flac2", true, {}},
        {"/m/a.midi", true, {}},
    };
    for (const Case& c : cases) {
        platform.SoundLog.clear();
        core->PlaySoundFile(c.Path, true, c.Repeat);
        EXPECT_EQ(platform.SoundLog, c.Log) << c.Path;
    }
    platform.MusicStops = 0;
    core->StopSounds(true, false);
    EXPECT_EQ(platform.MusicStops, 0);
    core->StopSounds(true, true);
    EXPECT_EQ(platform.MusicStops, 1);
}

TEST_F(ShowTest, CaptionsAndThePaintPlan) {
    Make(2, kWipes, {"$1997", "#" + std::string(40, 'm')});
    Start();
    CaptionLayout c = core->DrawCaptions();
    ASSERT_TRUE(c.Any);
    EXPECT_EQ(c.Title.Text, "Slide 0");
    const int W = core->ClientRect.Width();
    EXPECT_EQ(c.Title.Rect, (ZRect{(W - 70) / 2, core->PictureArea.top, (W - 70) / 2 + 70, core->PictureArea.top + 24}));
    EXPECT_FALSE(c.Memo.Shown);
    core->CurrentSlide = slides->Items[1].get();
    c = core->DrawCaptions();
    EXPECT_EQ(c.Title.Text, "Slide 1  -  1997");
    ASSERT_TRUE(c.Memo.Shown);
    // 400 pixels are wider than the 322-pixel screen: the line spans the whole width.
    EXPECT_EQ(c.Memo.Rect, (ZRect{0, core->PictureArea.bottom - 25, W, core->PictureArea.bottom - 1}));
    EXPECT_TRUE(core->MemoOverflow);  // 400 pixels are wider than the picture area
    core->Settings.WannaShowTitle = 0;
    EXPECT_EQ(core->DrawCaptions().Title.Text, "1997");

    core->FullRepaint = true;
    const PaintPlan plan = core->Paint(core->ClientRect);
    ASSERT_GE(plan.Fills.size(), 2u);
    EXPECT_EQ(plan.Fills[0].Rect, core->ClientRect);
    EXPECT_EQ(plan.Fills[1].Rect, core->PictureArea);
    EXPECT_EQ(plan.CompositionAt, core->PictureRect);
    EXPECT_FALSE(core->FullRepaint);

    // Only the area: with the old picture inside the new one, four bands around it.
    core->AreaDirty = true;
    core->PrevPictureRect = core->PictureRect;
    const ZRect part{0, 0, 10, 10};
    const PaintPlan bands = core->Paint(part);
    ASSERT_EQ(bands.Fills.size(), 4u);
    const ZRect& a = core->PictureArea;
    const ZRect& m = core->CentredRect;
    EXPECT_EQ(bands.Fills[0].Rect, (ZRect{a.left, a.top, a.right, m.top + 1}));
    EXPECT_EQ(bands.Fills[3].Rect, (ZRect{m.right, a.top, a.right, a.bottom}));
    // Nothing dirty: only the composition is put on the screen.
    EXPECT_TRUE(core->Paint(part).Fills.empty());
    // A tiled background picture is drawn on full repaints, unless pictures keep their size.
    core->Settings.ClipPath = "/clip.bmp";
    core->FullRepaint = true;
    EXPECT_TRUE(core->Paint(part).DrawClip);
    core->Settings.ViewSize = 3;
    core->FullRepaint = true;
    EXPECT_FALSE(core->Paint(part).DrawClip);
}

TEST_F(ShowTest, LayoutOfAreaAndPicture) {
    Make(1, kWipes + "[Mode]\nViewSize=1\n");
    Start();
    const ZRect c = core->ClientRect;  // 322 x 242
    EXPECT_EQ(core->PictureArea, (ZRect{40, 24, 282, 218}));  // dx = 322 / 8, dy = 242 / 10
    EXPECT_EQ(core->LeftStrip, (ZRect{0, 24, 40, 218}));
    EXPECT_EQ(core->RightStrip, (ZRect{281, 24, 322, 218}));
    // View size 1 on a 240-row screen: the longer side 160, 200 x 150 -> 160 x 120.
    EXPECT_EQ(core->Composition->Width(), 160);
    EXPECT_EQ(core->Composition->Height, 120);
    EXPECT_EQ(core->PictureRect, CentreRect(160, 120, c));
}

}  // namespace

namespace {

TEST_F(ShowTest, PageNumberWhileAPictureLeaves) {
    Make(3, kWipes + "[Mode]\nShowControlBar=1\n");
    Start();
    struct Case {
        int Phase, CurrentIndex, Page;
    };
    // While a picture leaves, the list has already advanced: the page is the leaving one,
    // and the last slide when the list has wrapped to the first.
    for (const Case& c : {Case{1, 0, 1}, Case{3, 1, 2}, Case{2, 1, 1}, Case{2, 2, 2}, Case{2, 0, 3}}) {
        core->Phase = c.Phase;
        slides->CurrentIndex = c.CurrentIndex;
        core->UpdateBar(true, false);
        EXPECT_EQ(platform.Bar.Page, c.Page) << c.Phase << " " << c.CurrentIndex;
        EXPECT_EQ(platform.Bar.PageCount, 3);
    }
    // In a running show: the bar is refreshed from the pump during the leave effect.
    core->Phase = 1, slides->CurrentIndex = 0;
    int page = 0;
    platform.Hook[platform.Pumps + 4] = [&] {
        core->UpdateBar(false, false);
        page = platform.Bar.Page;
    };
    Tick();
    EXPECT_EQ(page, 1);
    EXPECT_EQ(platform.Bar.Page, 2);  // after the swap
}

TEST_F(ShowTest, TheSideStripsArePaintedWithTheBackground) {
    Make(2, kWipes + "[Background]\nBGColorR=0\nBGColorG=0\nBGColorB=200\n");
    Start();
    const uint32_t blue = 200u << 16;
    // The paint after the enter effect's margins were cleared covers both strips whole
    // (a fill leaves out its last column and row).
    auto widened = [](ZRect r) { return ZRect{r.left, r.top, r.right + 1, r.bottom + 1}; };
    auto hasFill = [](const PaintPlan& plan, const ZRect& r, uint32_t colour) {
        for (const auto& f : plan.Fills)
            if (f.Rect == r && f.Colour == colour) return true;
        return false;
    };
    platform.Plans.clear();
    platform.Frames.clear();
    platform.PaintMarked = true;
    Tick();
    size_t enter = 0;
    while (enter < platform.Frames.size() && platform.Frames[enter].Phase != 3) ++enter;
    ASSERT_LT(enter, platform.Plans.size());
    const PaintPlan& first = platform.Plans[enter];
    EXPECT_TRUE(hasFill(first, widened(core->LeftStrip), blue));
    EXPECT_TRUE(hasFill(first, widened(core->RightStrip), blue));
    ASSERT_LT(enter + 1, platform.Plans.size());
    EXPECT_FALSE(hasFill(platform.Plans[enter + 1], widened(core->LeftStrip), blue));  // once

    // With the background picture the strips are parts of it; a full repaint covers them.
    core->Settings.ClipPath = "/clip.bmp";
    core->ClearMargins();
    PaintPlan plan = core->Paint({0, 0, 10, 10});
    EXPECT_EQ(plan.ClipParts, (std::vector<ZRect>{core->LeftStrip, core->RightStrip}));
    EXPECT_FALSE(hasFill(plan, widened(core->LeftStrip), blue));
    core->ClearMargins();
    core->FullRepaint = true;
    plan = core->Paint({0, 0, 10, 10});
    EXPECT_TRUE(plan.DrawClip);
    EXPECT_TRUE(plan.ClipParts.empty());
}

}  // namespace
