// The commands of the control bar and the show's modal dialogs: settings, save photos and
// the About box. Each dialog stops the timer and suspends painting while it is up, then
// repaints everything and resumes the show where it can.
#include "show_core.h"
#include "string_table.h"

void ShowCore::OnCommand(int command) {
    const int savedIn = Settings.InEffect, savedOut = Settings.OutEffect;
    switch (command) {
        case CommandQuit:
            Quit();
            break;
        case CommandHide:
            Hide();
            break;
        case CommandSettings:
            RunSettings();
            break;
        case CommandSavePhotos:
            SavePhotos();
            break;
        case CommandAbout:
            RunAbout();
            break;
        case CommandToggleBar:
            ToggleBar();
            break;
        case CommandNext:
            Platform.SetFocus();
            UpdateBar(false, false);
            Settings.InEffect = Settings.OutEffect = 0;
            ManualStep = true;
            Interrupted = false;
            if (Phase == 3) Step(true);  // finish the interrupted enter phase first
            Step(true);
            Settings.InEffect = savedIn, Settings.OutEffect = savedOut;
            ManualStep = false;
            break;
        case CommandPrevious:
            Platform.SetFocus();
            UpdateBar(false, false);
            Settings.InEffect = Settings.OutEffect = 0;
            Interrupted = false;
            SetPhase(1);
            ManualStep = true;
            Previous();
            ManualStep = false;
            Settings.InEffect = savedIn, Settings.OutEffect = savedOut;
            break;
        case CommandPlayPause:
            TogglePause(false);
            break;
        default:
            break;
    }
}

void ShowCore::OnPageFieldFocus() {
    // The page fields only display: the focus goes back to the show at once.
    Platform.SetFocus();
    if (Interrupted && CanResume()) {
        Interrupted = false;
        Step(true);
    }
}

void ShowCore::ShowHideBar() {
    // A hidden bar is not kept up to date, so it learns the count and the play button's
    // face when it shows again.
    if (Settings.ShowControlBar) UpdateBar(true, true);
    Platform.ShowHideBar(Settings.ShowControlBar != 0);
}

void ShowCore::ToggleBar() {
    // Only the live value changes; Quit stores it.
    Settings.ShowControlBar = Settings.ShowControlBar ? 0 : 1;
    StopTimer();
    ShowHideBar();
    Platform.SetFocus();
    if (!Settings.ShowControlBar) FullRepaint = true;
    Platform.Invalidate(BarRect);
    Platform.UpdateWindow();
    // Showing or hiding the bar resumes even a paused show; the play button then shows
    // the playing face.
    const bool wasPaused = Paused;
    Paused = false;
    if (wasPaused) UpdateBar(false, true);
    ResumeAfterDialog();
}

void ShowCore::RunAbout() {
    StopTimer();
    SuspendPaint = DialogOpen = true;
    Platform.RunAboutBox();
    SuspendPaint = DialogOpen = false;
    Repaint(true);
    Platform.SetFocus();
    ResumeAfterDialog();
}

void ShowCore::RunSettings() {
    StopTimer();
    SuspendPaint = true;
    OpenSettings(true);
    SuspendPaint = false;
    Repaint(true);
    ResumeAfterDialog();
    Platform.SetFocus();
}

void ShowCore::OpenSettings(bool applyLayout) {
    ShowSettings current = Settings;
    current.RepeatMode = Slides.RepeatMode;  // the list holds the live mode
    DialogOpen = true;
    const ShowPlatform::SheetResult sheet = Platform.RunSettingsSheet(current, SettingsPage, applyLayout);
    // A sound tried on the background page stopped the show's own sound.
    if (sheet.SoundTried && (!sheet.Accepted || !sheet.Settings.SoundPath.empty())) SoundPending = true;
    if (sheet.Accepted) {
        ApplySettings(sheet, applyLayout);
        if (applyLayout) UpdateBar(false, true);
    }
    DialogOpen = false;
    if (applyLayout) Platform.SetFocus();
}

void ShowCore::SavePhotos() {
    StopTimer();
    SuspendPaint = DialogOpen = true;
    const ShowPlatform::SaveChoice choice = Platform.RunSaveDialog(LastSaveFolder);
    if (choice.Accepted) {
        LastSaveFolder = choice.Folder;
        const std::string folder = LastSaveFolder.empty() || LastSaveFolder.back() != '/' ? LastSaveFolder + "/"
                                                                                           : LastSaveFolder;
        if (Slides.SavePhotos(choice.All, folder, Phase) > 0)
            Platform.Messages().ShowMessage(LoadString(108), "Brisu", MessageButtons::Ok, MessageIcon::Warning);
    }
    SuspendPaint = DialogOpen = false;
    Repaint(true);
    Platform.SetFocus();
    ResumeAfterDialog();
}
