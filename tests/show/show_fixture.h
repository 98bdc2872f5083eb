// The show core over a fake platform: an album of flat-colour pictures in a temporary
// folder, a clock, timer, input script and message boxes that the test drives, and the
// frames that the show paints.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel_model.h"
#include "bmp.h"
#include "show_core.h"

namespace {

// A platform whose clock, timer, input and message boxes the test drives.
class FakePlatform : public ShowPlatform, public MessageBoxHost, public SoundPlayer {
public:
    // Timer.
    bool StartTimer(int id, int intervalMs) override {
        TimerStarts.push_back(intervalMs);
        TimerRunning = true;
        (void)id;
        return TimerWorks;
    }
    void StopTimer(int) override { TimerRunning = false; }
    // Clock and input: input scheduled for the n-th pump.
    double NowMs() override { return Now; }
    void WaitUntil(double ms) override {
        Now = std::max(Now, ms);
        ++Waits;
        if (Background) usleep(300);  // a read on the worker runs in real time
    }
    // Reads of the next slide on the show's worker thread (off: at once, as a recorder).
    bool ReadsInBackground() override { return Background; }
    bool Background = false;
    int Waits = 0;
    void RunFrames(bool on) override { FramesRunning = on; }
    std::vector<PendingInput> TakePendingInput() override {
        ++Pumps;
        std::vector<PendingInput> out;
        auto it = Script.find(Pumps);
        if (it != Script.end()) out = it->second;
        if (Hook.count(Pumps)) Hook[Pumps]();
        return out;
    }
    void Invalidate(const ZRect& r) override {
        Marked = Marked.right <= Marked.left ? r
                                             : ZRect{std::min(Marked.left, r.left), std::min(Marked.top, r.top),
                                                     std::max(Marked.right, r.right), std::max(Marked.bottom, r.bottom)};
    }
    void Validate(const ZRect&) override {}
    void UpdateWindow() override {
        if (!Core) return;
        // The whole client area, or (PaintMarked) the bounds of what was invalidated.
        const ZRect update = PaintMarked && Marked.right > Marked.left ? Marked : Core->ClientRect;
        Marked = {};
        const PaintPlan plan = Core->Paint(update);
        Plans.push_back(plan);
        Now += PaintCostMs;  // drawing and presenting take their time on the fake clock
        Frame f{Core->Phase, Core->EffectStep, Core->Slides.CurrentIndex, 0, plan.DrawCaptions ? plan.Captions.Title.Text : "", Now};
        if (Core->Composition && Core->Composition->HasPicture()) f.Centre = ModelGet(*Core->Composition, Core->Composition->Width() / 2, Core->Composition->Height / 2);
        Frames.push_back(f);
        if (f.Phase == KeepPhase && f.EffectStep == KeepStep && f.Index == KeepIndex && Core->Composition) {
            const ZIsm& c = *Core->Composition;
            Kept.assign(c.DataBlock->Data + c.BitsOffset, c.DataBlock->Data + c.BitsOffset + int64_t(c.Height) * c.RowBytes);
        }
    }
    void ShowWindow() override {
        Visible = true;
        if (Core) Core->OnFirstShow({0, 0, 321, 241});
    }
    void SetFocus() override { ++Focus; }
    void Minimise() override { Minimised = true; }
    void Close() override { ClosedWindow = true; }
    int ScreenHeight() override { return 240; }
    MessageBoxHost& Messages() override { return *this; }
    SoundPlayer& Sound() override { return RealSound ? *RealSound : *this; }
    SoundPlayer* RealSound = nullptr;  // a real player, for tests that hear its end reports
    int TextWidth(const std::string& text) override { return int(text.size()) * 10; }
    int LineHeight() override { return 24; }
    void ShowBar(const BarState& state) override {
        Bar = state;
        PlayButtonRefreshes += state.RefreshPlayButton;
        if (state.RefreshCount) CountShown = state.PageCount, ++CountRefreshes;
    }
    int BarHeight() override { return 30; }
    void ShowHideBar(bool showBar) override { BarShown.push_back(showBar); }
    // Dialogs: what they were opened with, what they give back, and what the show's
    // state was while they were up.
    SheetResult RunSettingsSheet(const ShowSettings& settings, int startPage, bool ownedByShow) override {
        SheetOpenedWith = settings;
        SheetStartPages.push_back(startPage);
        SheetOwnedByShow = ownedByShow;
        Dialog("settings");
        return Sheet;
    }
    void RunAboutBox() override { Dialog("about"); }
    SaveChoice RunSaveDialog(const std::string& folder) override {
        SaveOpenedWith = folder;
        Dialog("save");
        return Save;
    }
    void Dialog(const std::string& name) {
        Dialogs.push_back(name);
        DialogTimerRunning = TimerRunning;
        DialogFlags = (Core && Core->SuspendPaint) + 2 * (Core && Core->DialogOpen);
    }
    // Messages.
    MessageAnswer ShowMessage(const std::string& text, const std::string&, MessageButtons buttons,
                              MessageIcon icon) override {
        Asked.push_back(text);
        AskedIcons.push_back(icon);
        AskedButtons.push_back(buttons);
        return Answers.empty() ? Answer : TakeAnswer();
    }
    MessageAnswer TakeAnswer() {
        const MessageAnswer a = Answers.front();
        Answers.erase(Answers.begin());
        return a;
    }
    // Sound.
    void PlayWav(const std::string& path, bool loop) override { SoundLog.push_back("wav " + path + (loop ? " loop" : "")); }
    void StopWav() override { SoundLog.push_back("stop wav"); }
    void PlayMidi(const std::string& path) override { SoundLog.push_back("midi " + path); }
    void StopMidi() override { SoundLog.push_back("stop midi"); }
    void PlayMusic(const std::string& path, bool loop) override {
        SoundLog.push_back("music " + path + (loop ? " loop" : ""));
        MusicNow = path.find("broken") == std::string::npos;  // a file named so will not play
    }
    void StopMusic() override {  // counted apart: the stop logs stay those of WAV and MIDI
        ++MusicStops;
        MusicNow = false;
    }
    bool MusicPlaying() const override { return MusicNow; }
    void FadeOut(int durationMs) override {
        SoundLog.push_back("fade " + std::to_string(durationMs));
        MusicNow = false;
    }
    int MusicStops = 0;
    bool MusicNow = false;  // a piece plays in the music slot; a test ends it by clearing this

    // A copy of the composition at one chosen (phase, step, slide).
    int KeepPhase = -1, KeepStep = -1, KeepIndex = -1;
    std::vector<uint8_t> Kept;

    struct Frame {
        int Phase, EffectStep, Index;
        uint64_t Centre;
        std::string Title;
        double At = 0;  // the clock when it was painted
    };
    double PaintCostMs = 0;
    ShowCore* Core = nullptr;
    double Now = 0;
    int Pumps = 0;
    std::map<int, std::vector<PendingInput>> Script;
    std::map<int, std::function<void()>> Hook;
    std::vector<Frame> Frames;
    std::vector<PaintPlan> Plans;  // one per paint, in the order of Frames
    bool PaintMarked = false;
    ZRect Marked;
    int Focus = 0;
    std::vector<int> TimerStarts;
    bool FramesRunning = false;  // the show asked for a call of OnFrame each display frame
    bool TimerRunning = false, TimerWorks = true, Visible = false, Minimised = false, ClosedWindow = false;
    std::vector<std::string> Asked, SoundLog;
    MessageAnswer Answer = MessageAnswer::No;
    std::vector<MessageAnswer> Answers;  // given in order before Answer
    std::vector<MessageIcon> AskedIcons;
    std::vector<MessageButtons> AskedButtons;
    BarState Bar;
    int PlayButtonRefreshes = 0;
    int CountShown = 0;  // the page count the bar was last told
    int CountRefreshes = 0;  // how many times the bar was told the page count
    std::vector<bool> BarShown;
    SheetResult Sheet;
    ShowSettings SheetOpenedWith;
    std::vector<int> SheetStartPages;
    bool SheetOwnedByShow = false;
    SaveChoice Save;
    std::string SaveOpenedWith;
    std::vector<std::string> Dialogs;
    bool DialogTimerRunning = false;
    int DialogFlags = 0;  // 1 SuspendPaint, 2 DialogOpen while the last dialog was up
};

// Slides of flat colours: slide i has the colour reference kColours[i].
constexpr uint32_t kColours[] = {0x000000C0, 0x0000C000, 0x00C00000, 0x00C0C000, 0x00C000C0};
inline uint64_t Stored(uint32_t colourRef) {
    return uint64_t((colourRef >> 16) & 0xFF) | uint64_t((colourRef >> 8) & 0xFF) << 8 | uint64_t(colourRef & 0xFF) << 16;
}

class ShowTest : public testing::Test {
public:  // checks in case tables reach the fixture
    void SetUp() override {
        char pattern[] = "/tmp/showtestXXXXXX";
        dir = mkdtemp(pattern);
        dir += "/";
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    // An album of `count` pictures (a path containing "bad" is unreadable), and settings.
    void Make(int count, const std::string& ini, const std::vector<std::string>& extra = {}) {
        std::ofstream list(dir + "album.lst");
        for (int i = 0; i < count; ++i) {
            ZIsm picture;
            picture.Create(1, 200 + 20 * i, 150, 0, nullptr, 0, 0, kStoreAny);
            picture.Fill(kColours[i], 0);
            const std::string path = dir + "p" + std::to_string(i) + ".bmp";
            SaveBmp(picture, path);
            list << "!" << path << "\n@Slide " << i << "\n";
        }
        for (const auto& line : extra) list << line << "\n";
        list.close();
        std::ofstream(dir + "Brisu.ini") << ini;
        slides = std::make_unique<SlideList>(dir, "Brisu", platform);
        ASSERT_TRUE(slides->LoadList(dir + "album.lst"));
        core = std::make_unique<ShowCore>(*slides, platform, dir + "Brisu.ini", ExecutableFolder());
        platform.Core = core.get();
        ASSERT_TRUE(slides->CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return core.get(); }));
    }
    void Start() { ASSERT_TRUE(slides->StartShow()); }
    // The timer runs out.
    void Tick() { core->OnTimer(kAdvanceTimer); }
    uint64_t Centre() const { return ModelGet(*core->Composition, core->Composition->Width() / 2, core->Composition->Height / 2); }

    std::string dir;
    FakePlatform platform;
    std::unique_ptr<SlideList> slides;
    std::unique_ptr<ShowCore> core;
};

const std::string kWipes = "[Effect]\nEffectSpeed=2\nInEffect=3\nInDirection=8\nOutEffect=4\nOutDirection=2\n";

}  // namespace
