// Pictures and layout: reading and preparing the slides, the clip, the picture area and
// rectangles, and taking new settings into the running show.
#include <algorithm>

#include "effect_codes.h"
#include "show_core.h"

bool ShowCore::LoadNext() {
    if (Slides.CurrentIndex >= Slides.LastIndex) return false;
    for (;;) {
        const auto path = Slides.NextPath();
        const bool read = path && !path->empty() &&
                          (UseJpegRoute ? NextPicture->LoadJpegFast(*path) : LoadWithCommonDecoder(*NextPicture, *path));
        if (read) {
            NextSize = {NextPicture->Width(), NextPicture->Height};
            PreparePicture(*NextPicture);
            return true;
        }
        // An unreadable picture leaves the album; the page count shrinks.
        if (!Slides.RemoveNext()) return false;
        UpdateBar(true, false);
    }
}

bool ShowCore::PreparePicture(ZIsm& picture) { return ::PreparePicture(picture, Settings.ViewSize, Platform.ScreenHeight()); }

bool ShowCore::ScalePicture(ZIsm& picture, ZSize size) {
    return ::ScalePicture(picture, Settings.ViewSize, Platform.ScreenHeight(), size);
}

void ShowCore::SwapPictures() {
    std::swap(CurrentPicture, NextPicture);
    std::swap(CurrentSize, NextSize);
    CurrentSlide = &Slides.CurrentItem();
    Composition = std::make_unique<ZIsm>();
    Composition->CopyImage(*CurrentPicture, kStoreAny);
}

void ShowCore::LoadClip() {
    if (LoadWithCommonDecoder(*ClipPicture, Settings.ClipPath)) ClipPicture->EnableWrap(true);
    else Settings.ClipPath.clear();
}

void ShowCore::ComputeArea() {
    const int W = ClientRect.Width(), H = ClientRect.Height();
    const int dx = W / 8;
    const int dy = Settings.ViewSize == 0 ? H / 5 : Settings.ViewSize == 1 ? H / 10 : Settings.ViewSize == 2 ? 1 : dx;
    PictureArea = ClientRect;
    if (Settings.ViewSize != kViewOwnSize) {
        PictureArea.left += dx, PictureArea.right -= dx;
        PictureArea.top += dy, PictureArea.bottom -= dy;
    }
    LeftStrip = {0, PictureArea.top, PictureArea.left, PictureArea.bottom};
    RightStrip = {PictureArea.right - 1, PictureArea.top, ClientRect.right, PictureArea.bottom};
}

void ShowCore::ComputePictureRects() {
    PrevPictureRect = PictureRect;
    const int w = Composition ? Composition->Width() : 0, h = Composition ? Composition->Height : 0;
    CentredRect = CentreRect(w, h, ClientRect);
    if (Settings.OutEffect == EffectMove && !AreaDirty)
        PictureRect = CentreRect(std::max(w, NextPicture->Width()), std::max(h, NextPicture->Height), ClientRect);
    else
        PictureRect = CentredRect;
    PictureRect.bottom = std::min(PictureRect.bottom, Settings.ShowControlBar ? BarRect.top : ClientRect.bottom);
}

void ShowCore::ApplySettings(const ShowPlatform::SheetResult& sheet, bool applyLayout) {
    SettingsPage = sheet.LastPage;  // the sheet opens there next time
    ApplySettings(sheet.Settings, applyLayout);
}

void ShowCore::ApplySettings(const ShowSettings& sheet, bool applyLayout) {
    const ShowSettings old = Settings;
    Settings = sheet;
    // The sheet gives -1 when the stored mode (2) was kept with neither of its buttons
    // chosen; a mode the list does not know would run its index past the last slide, so
    // anything outside 0-2 keeps the mode the show had.
    if (Settings.RepeatMode < 0 || Settings.RepeatMode > 2) Settings.RepeatMode = Slides.RepeatMode;
    Slides.RepeatMode = Settings.RepeatMode;
    WriteSettings(Settings, SettingsPath);
    if (applyLayout && Settings.ViewSize != old.ViewSize) {
        ScalePicture(*CurrentPicture, CurrentSize);
        ScalePicture(*Composition, CurrentSize);
        if (NextLoaded) ScalePicture(*NextPicture, NextSize);
        EffectStep = 1;
        AreaDirty = true;
        ComputePictureRects();
        ComputeArea();
    }
    if (Settings.RepeatMode != 2) Slides.MarkedOnly = false;
    if ((Phase == 2 && Settings.OutEffect != old.OutEffect) || (Phase == 3 && Settings.InEffect != old.InEffect)) {
        Composition = std::make_unique<ZIsm>();
        Composition->CopyImage(*CurrentPicture, kStoreAny);
        EffectStep = 1;  // the interrupted effect starts over
    }
    if (applyLayout && Settings.ClipPath != old.ClipPath) {
        LoadClip();
        FullRepaint = true;
    }
    if (Settings.WannaRepeatSound != old.WannaRepeatSound) {
        StopSounds(true, false);
        SoundPending = true;
    }
    if (Settings.SoundPath != old.SoundPath) {
        StopSounds(true, true);
        SoundPending = true;
    }
    ShowTimings timings{Interval, AutoAdvance, InSteps, OutSteps};
    DeriveTimings(Settings, timings, Paused);
    Interval = timings.Interval, AutoAdvance = timings.AutoAdvance, InSteps = timings.InSteps, OutSteps = timings.OutSteps;
}

void ShowCore::Hide() {
    StopTimer();
    StopSounds(true, true);
    if (Settings.WannaRepeatSound) SoundPending = true;
    Platform.Minimise();
    Platform.SetFocus();
}

void ShowCore::Quit() {
    StopTimer();
    StopSounds(true, true);
    WriteShowControlBar(Settings.ShowControlBar, SettingsPath);
    Closed = true;
    Platform.Close();
}
