// The bar's commands and the show's modal dialogs, outside the input pump and from it.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "show_fixture.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TEST_F(ShowTest, ModalDialogsPauseTheShowAndResumeIt) {
    struct Case {
        int Command;
        const char* Dialog;
    };
    for (const Case& c : {Case{CommandAbout, "about"}, Case{CommandSettings, "settings"},
                          Case{CommandSavePhotos, "save"}}) {
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, kWipes);
        Start();
        ASSERT_TRUE(platform.TimerRunning);
        platform.Sheet.Accepted = false;
        core->OnCommand(c.Command);
        EXPECT_EQ(platform.Dialogs, std::vector<std::string>{c.Dialog});
        EXPECT_FALSE(platform.DialogTimerRunning) << c.Dialog;
        EXPECT_EQ(platform.DialogFlags, 3) << c.Dialog;  // SuspendPaint and DialogOpen
        EXPECT_FALSE(core->SuspendPaint || core->DialogOpen) << c.Dialog;
        EXPECT_TRUE(platform.Asked.empty()) << c.Dialog;
        // Resumed: a timed show between transitions goes on to the next slide.
        EXPECT_EQ(slides->CurrentIndex, 1) << c.Dialog;
        EXPECT_TRUE(platform.TimerRunning) << c.Dialog;
    }
    // A paused show stays where it is.
    core->OnCommand(CommandPlayPause);
    ASSERT_TRUE(core->Paused);
    core->OnCommand(CommandAbout);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_FALSE(platform.TimerRunning);
}

TEST_F(ShowTest, TheSettingsSheetAndItsPages) {
    Make(3, kWipes + "[Mode]\nShowControlBar=1\n");
    Start();
    slides->RepeatMode = 0;  // the live mode is the list's
    platform.Sheet.Accepted = true;
    platform.Sheet.Settings = core->Settings;
    platform.Sheet.Settings.RepeatMode = 0;
    platform.Sheet.Settings.PlaySpeed = 2;
    platform.Sheet.LastPage = 2;
    const int refreshes = platform.PlayButtonRefreshes;
    core->OnCommand(CommandSettings);
    EXPECT_EQ(platform.SheetOpenedWith.RepeatMode, 0);
    EXPECT_TRUE(platform.SheetOwnedByShow);
    EXPECT_EQ(core->SettingsPage, 2);
    EXPECT_EQ(core->Interval, 500);
    EXPECT_EQ(ReadSettings(dir + "Brisu.ini").PlaySpeed, 2);
    EXPECT_EQ(platform.PlayButtonRefreshes, refreshes + 1);
    // Reopened at the page it was closed on; a cancelled sheet keeps page and settings.
    platform.Sheet = {};
    platform.Sheet.LastPage = 3;
    core->OnCommand(CommandSettings);
    EXPECT_EQ(platform.SheetStartPages, (std::vector<int>{0, 2}));
    EXPECT_EQ(core->SettingsPage, 2);
    EXPECT_EQ(core->Interval, 500);
}

TEST_F(ShowTest, ASoundTriedOnTheSheetStartsTheShowsSoundAgain) {
    struct Case {
        bool Tried, Accepted;
        const char* SoundPath;
        bool Pending;
    };
    Make(3, kWipes);
    Start();
    for (const Case& c : {Case{false, false, "", false}, Case{true, false, "", true}, Case{true, true, "", false},
                          Case{true, true, "/s/a.wav", true}}) {
        core->SoundPending = false;
        core->Settings.SoundPath = c.SoundPath;  // so that accepting changes no sound setting
        platform.Sheet = {};
        platform.Sheet.Accepted = c.Accepted;
        platform.Sheet.SoundTried = c.Tried;
        platform.Sheet.Settings = core->Settings;
        core->Paused = true;  // stays put, so the next advance does not use up SoundPending
        core->OpenSettings(true);
        EXPECT_EQ(core->SoundPending, c.Pending) << c.Tried << c.Accepted << c.SoundPath;
    }
}

TEST_F(ShowTest, TheSheetFromTheCommandLineOnlyWritesTheSettings) {
    Make(3, kWipes + "[Mode]\nShowControlBar=1\n");  // no show started
    platform.Sheet.Accepted = true;
    platform.Sheet.Settings = core->Settings;
    platform.Sheet.Settings.ViewSize = 2;
    platform.Sheet.Settings.ClipPath = dir + "p0.bmp";
    platform.Sheet.LastPage = 1;
    core->OpenSettings(false);
    EXPECT_FALSE(platform.SheetOwnedByShow);
    const ShowSettings stored = ReadSettings(dir + "Brisu.ini");
    EXPECT_EQ(stored.ViewSize, 2);
    EXPECT_EQ(stored.ClipPath, dir + "p0.bmp");
    EXPECT_EQ(core->SettingsPage, 1);
    EXPECT_FALSE(core->ClipPicture->HasPicture());  // no picture read or scaled
    EXPECT_FALSE(core->Composition->HasPicture());
    EXPECT_EQ(platform.Focus, 0);
    EXPECT_EQ(platform.Bar.PageCount, 0);  // the bar was not touched
    EXPECT_TRUE(platform.Frames.empty());
}

TEST_F(ShowTest, ARepeatModeTheListDoesNotKnowKeepsThePreviousOne) {
    struct Case {
        int Before, FromSheet, After;
    };
    for (const Case& c : {Case{2, -1, 2}, Case{1, -1, 1}, Case{0, 3, 0}, Case{2, 0, 0}, Case{0, 1, 1}}) {
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(2, kWipes + "[Repeat]\nRepeatMode=" + std::to_string(c.Before) + "\n");
        Start();
        ShowSettings sheet = core->Settings;
        sheet.RepeatMode = c.FromSheet;
        core->ApplySettings(sheet, true);
        EXPECT_EQ(slides->RepeatMode, c.After) << c.FromSheet;
        EXPECT_EQ(ReadSettings(dir + "Brisu.ini").RepeatMode, c.After) << c.FromSheet;
        // The show runs past the end of the list without leaving it.
        for (int i = 0; i < 4; ++i) {
            Tick();
            if (core->Paused) core->OnCommand(CommandPlayPause);
            EXPECT_LE(slides->CurrentIndex, slides->LastIndex) << c.FromSheet;
            EXPECT_GE(slides->CurrentIndex, -1) << c.FromSheet;
        }
    }
}

TEST_F(ShowTest, ShowingAndHidingTheBar) {
    Make(3, kWipes);
    Start();
    core->OnCommand(CommandPlayPause);
    ASSERT_TRUE(core->Paused);
    ASSERT_EQ(platform.BarShown, std::vector<bool>{false});  // hidden at the first showing
    ASSERT_EQ(platform.CountShown, 0);
    core->OnCommand(CommandToggleBar);
    EXPECT_EQ(core->Settings.ShowControlBar, 1);
    EXPECT_EQ(platform.BarShown, (std::vector<bool>{false, true}));
    // A bar that was hidden since the start learns the page count when it shows.
    EXPECT_EQ(platform.CountShown, 3);
    // It resumes even a paused show, and the play button shows it playing.
    EXPECT_FALSE(core->Paused);
    EXPECT_EQ(slides->CurrentIndex, 1);
    EXPECT_TRUE(platform.Bar.Playing);
    EXPECT_EQ(platform.Bar.Page, 2);
    core->OnCommand(CommandToggleBar);
    EXPECT_EQ(platform.BarShown, (std::vector<bool>{false, true, false}));
    core->OnCommand(CommandToggleBar);
    // Only the live value changes; the end of the show stores it.
    EXPECT_EQ(ReadText(dir + "Brisu.ini").find("ShowControlBar"), std::string::npos);
    core->OnCommand(CommandQuit);
    EXPECT_TRUE(platform.ClosedWindow);
    EXPECT_EQ(ReadSettings(dir + "Brisu.ini").ShowControlBar, 1);
}

TEST_F(ShowTest, FocusOnAPageFieldResumesAnInterruptedShow) {
    Make(3, kWipes);
    Start();
    platform.Script[13] = {PendingInput{PendingInput::LeftButtonDown, 0, PendingInput::BarControl, 0}};
    Tick();
    ASSERT_TRUE(core->Interrupted);
    const int focus = platform.Focus;
    core->OnPageFieldFocus();
    EXPECT_GT(platform.Focus, focus);
    EXPECT_FALSE(core->Interrupted);
    EXPECT_EQ(core->Phase, 1);
    EXPECT_EQ(slides->CurrentIndex, 1);
}

// Every bar command clicked during a leave effect runs as it does outside the pump.
TEST_F(ShowTest, BarCommandsTakenByTheInputPump) {
    struct Case {
        int Command;
        std::function<void(ShowTest&)> Check;
    };
    const Case cases[] = {
        {CommandQuit, [](ShowTest& t) { EXPECT_TRUE(t.platform.ClosedWindow); }},
        {CommandHide, [](ShowTest& t) { EXPECT_TRUE(t.platform.Minimised); }},
        {CommandToggleBar,
         [](ShowTest& t) {
             EXPECT_EQ(t.platform.BarShown, (std::vector<bool>{false, true}));
             EXPECT_EQ(t.core->Phase, 1);  // and the transition went on
         }},
        {CommandSettings,
         [](ShowTest& t) {
             EXPECT_EQ(t.platform.Dialogs, std::vector<std::string>{"settings"});
             EXPECT_EQ(t.core->Phase, 1);
         }},
        {CommandSavePhotos,
         [](ShowTest& t) {
             EXPECT_EQ(t.platform.Dialogs, std::vector<std::string>{"save"});
             EXPECT_TRUE(IsFile(t.dir + "out/Slide 0.bmp"));  // the slide still on the screen
             EXPECT_EQ(t.core->Phase, 1);
         }},
        {CommandAbout,
         [](ShowTest& t) {
             EXPECT_EQ(t.platform.Dialogs, std::vector<std::string>{"about"});
             EXPECT_EQ(t.core->Phase, 1);
         }},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        platform = FakePlatform{};
        Make(3, kWipes);
        Start();
        mkdir((dir + "out").c_str(), 0755);
        platform.Save = {true, false, dir + "out"};
        platform.Script[platform.Pumps + 3] = {
            PendingInput{PendingInput::LeftButtonDown, 0, PendingInput::BarControl, c.Command},
            PendingInput{PendingInput::LeftButtonUp, 0, PendingInput::BarControl, c.Command}};
        Tick();
        SCOPED_TRACE(c.Command);
        c.Check(*this);
    }
}

TEST_F(ShowTest, SavePhotosFromTheBar) {
    Make(3, kWipes);
    Start();
    core->LastSaveFolder = "/home/someone";
    // Cancelled: nothing saved, nothing said.
    core->OnCommand(CommandSavePhotos);
    EXPECT_EQ(platform.SaveOpenedWith, "/home/someone");
    EXPECT_TRUE(platform.Asked.empty());
    EXPECT_EQ(core->LastSaveFolder, "/home/someone");
    // All three, then the completion message.
    mkdir((dir + "all").c_str(), 0755);
    platform.Save = {true, true, dir + "all"};
    core->OnCommand(CommandSavePhotos);
    EXPECT_EQ(core->LastSaveFolder, dir + "all");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsFile(dir + "all/Slide " + std::to_string(i) + ".bmp")) << i;
    ASSERT_EQ(platform.Asked, std::vector<std::string>{"Salvataggio completato"});
    EXPECT_EQ(platform.AskedIcons.back(), MessageIcon::Warning);
    EXPECT_EQ(platform.AskedButtons.back(), MessageButtons::Ok);
    // Nothing copied (the user keeps the existing file): no completion message.
    platform.Asked.clear();
    platform.Answer = MessageAnswer::No;
    platform.Save = {true, false, dir + "all"};
    core->OnCommand(CommandSavePhotos);
    ASSERT_EQ(platform.Asked.size(), 1u);
    EXPECT_NE(platform.Asked[0].find("già esistente"), std::string::npos);
}

}  // namespace
