// Pictures and layout: reading and preparing the slides, the clip, the picture area and
// rectangles, and taking new settings into the running show.
#include <algorithm>

#include "effect_codes.h"
#include "missing_files.h"
#include "show_core.h"

namespace {
// A transition stopped half-way restarts at step 1 after the view size changed: the
// composition is drawn afresh from the pictures at their new size, at that step, so
// that a paused show shows what Play continues from. (A scaled copy of the half-drawn
// composition would be a stretched strip of a picture that is no longer where it was.)
void DrawFirstStep(ShowCore& show) {
    const bool entering = show.Phase == 3;
    show.Composition = std::make_unique<ZIsm>();
    show.Composition->CopyImage(*show.CurrentPicture, kStoreAny);
    const int type = show.ChosenEffect;
    if (type <= 0 || (entering && type == EffectMove) || (!entering && !show.Started)) return;
    const int direction = entering ? show.Settings.InDirection : show.Settings.OutDirection;
    RunTransitionStep(show.Composition, show.CurrentPicture.get(), show.NextPicture.get(),
                      entering ? show.InSteps : show.OutSteps, 1, type, direction, show.PictureRect, show.ClientRect,
                      show.Settings.BGColor, entering);
}
}  // namespace

bool ShowCore::ReadPicture(ZJpegIsm& picture, const std::string& path, ZSize& fileSize,
                           std::unique_ptr<ZIsm>* motionSource) {
    return ReadSlidePicture(picture, path, ReadParams(motionSource != nullptr), fileSize, motionSource);
}

bool ShowCore::LoadNextAtOnce() {
    if (Slides.CurrentIndex >= Slides.LastIndex || Slides.CurrentIndex + 1 < 0) return false;
    // Unreadable pictures leave the album, all those met before a readable one at once (a
    // list of a million missing files costs one pass over it); the page count shrinks.
    int unreadable = 0;
    bool read = false;
    MissingFiles missing;
    for (int i = Slides.CurrentIndex + 1; i <= Slides.LastIndex && !read; ++i) {
        const std::string& path = Slides.Item(i).Path;
        read = !missing.Known(path) && ReadPicture(*NextPicture, path, NextSize, &NextMotionSource);
        if (read) NextFile = path;
        else ++unreadable, missing.Unreadable(path);
    }
    if (unreadable > 0 && Slides.RemoveNext(unreadable) > 0) UpdateBar(true, false);
    // With every picture unreadable the last slide stays and there is nothing to show.
    return read;
}

bool ShowCore::PreparePicture(ZIsm& picture) { return ::PreparePicture(picture, Settings.ViewSize, Platform.ScreenHeight()); }

bool ShowCore::RereadForView(ZJpegIsm& picture, const std::string& path, ZSize fileSize) {
    const ZSize target = ScaleTarget(Settings.ViewSize, Platform.ScreenHeight(), fileSize, fileSize);
    if (!picture.HasPicture() || (target.Width <= picture.Width() && target.Height <= picture.Height)) return false;
    return ReadAgain(picture, path, fileSize);
}

bool ShowCore::ReadAgain(ZJpegIsm& picture, const std::string& path, ZSize fileSize) {
    if (!picture.HasPicture()) return false;
    // Read into a fresh picture: when the file is gone the old pixels are kept.
    ZJpegIsm fresh(UseJpegRoute);
    ZSize size;
    if (!ReadPicture(fresh, path, size)) return false;
    if (size != fileSize) return false;  // the file changed since it was read
    ZHGLOBAL handle = fresh.DetachDibHandle();
    if (!handle) return false;
    picture.Clear();
    return picture.AttachDibHandle(handle);
}

void ShowCore::RereadNextForMotion() {
    if (!NextLoaded || NextFile.empty()) return;
    ZJpegIsm fresh(UseJpegRoute);
    ZSize size;
    std::unique_ptr<ZIsm> source;
    if (!ReadPicture(fresh, NextFile, size, &source) || size != NextSize) {
        NextMotionSource.reset();  // gone or changed: the picture held stays, still
        return;
    }
    ZHGLOBAL handle = fresh.DetachDibHandle();
    if (!handle) return;
    NextPicture->Clear();
    if (!NextPicture->AttachDibHandle(handle)) return;
    NextMotionSource = std::move(source);
}

bool ShowCore::ScalePicture(ZIsm& picture, ZSize size) {
    return ::ScalePicture(picture, Settings.ViewSize, Platform.ScreenHeight(), size);
}

void ShowCore::SwapPictures() {
    std::swap(CurrentPicture, NextPicture);
    std::swap(CurrentSize, NextSize);
    std::swap(CurrentFile, NextFile);
    std::swap(CurrentMotionSource, NextMotionSource);
    CurrentSlide = &Slides.CurrentItem();
    TakePhotoCaptions(*CurrentSlide);
    // A photo that is to move enters at the first frame of its motion, so that the motion
    // goes on from the enter effect without a jump.
    MotionShown = -1;
    if (CurrentMotionSource && MotionZoom(Settings.Motion) > 0) {
        CurrentMotion = PickMotionPlan(MixMotionSeed(MotionSeed) + uint64_t(MotionCount), MotionCount % 2 == 0);
        ++MotionCount;
        MotionFrame frame{CurrentMotion, MotionZoom(Settings.Motion), 0, 2, {}};
        DrawMotionFrame(*CurrentMotionSource, frame, *CurrentPicture);
    }
    Composition = std::make_unique<ZIsm>();
    Composition->CopyImage(*CurrentPicture, kStoreAny);
}

void ShowCore::LoadClip() {
    ReducedRead whole;
    whole.ManageColour = Settings.ColourManagement != 0;
    if (LoadWithCommonDecoder(*ClipPicture, Settings.ClipPath, whole)) ClipPicture->EnableWrap(true);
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
    const bool viewChanged = applyLayout && sheet.ViewSize != old.ViewSize;
    const bool motionChanged = sheet.Motion != old.Motion;
    const bool colourChanged = applyLayout && sheet.ColourManagement != old.ColourManagement;
    // A photo that moves stops where it is; the pictures are then taken as they stand.
    if (viewChanged || motionChanged || colourChanged) EndMotion();
    Settings = sheet;
    // The sheet gives -1 when the stored mode (2) was kept with neither of its buttons
    // chosen; a mode the list does not know would run its index past the last slide, so
    // anything outside 0-2 keeps the mode the show had.
    if (Settings.RepeatMode < 0 || Settings.RepeatMode > 2) Settings.RepeatMode = Slides.RepeatMode;
    Slides.RepeatMode = Settings.RepeatMode;
    Slides.Shuffle = Settings.Shuffle != 0;  // from the next pass on
    WriteSettings(Settings, SettingsPath);
    if (applyLayout && Settings.ViewSize != old.ViewSize) RescaleForView();
    if (viewChanged || motionChanged) {
        // The photo on the screen keeps still; the next one is read again for its motion
        // (or without one), at the size its closest view needs.
        CurrentMotionSource.reset();
        if (ReadPending()) RestartRead();
        else if (motionChanged || Settings.Motion != 0) RereadNextForMotion();
    }
    // Colours: the pictures held are read again as the new setting shows them.
    if (colourChanged) {
        if (ReadAgain(*CurrentPicture, CurrentFile, CurrentSize)) {
            Composition = std::make_unique<ZIsm>();
            Composition->CopyImage(*CurrentPicture, kStoreAny);
            EffectStep = 1;
            FullRepaint = true;
        }
        CurrentMotionSource.reset();
        // A read under way is for the old setting: it starts again.
        if (ReadPending()) RestartRead();
        else if (Settings.Motion != 0) RereadNextForMotion();
        else if (NextLoaded) ReadAgain(*NextPicture, NextFile, NextSize);
        if (!Settings.ClipPath.empty() && Settings.ClipPath == old.ClipPath) {
            LoadClip();
            FullRepaint = true;
        }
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
    // A list that plays takes a new repeat setting at its end; one that has ended starts
    // again at the next advance when it now repeats.
    if (Settings.WannaRepeatSound != old.WannaRepeatSound && !MusicOn) {
        StopSounds(true, false);
        SoundPending = true;
    }
    if (Settings.SoundPath != old.SoundPath || Settings.MusicShuffle != old.MusicShuffle) {
        StopSounds(true, true);
        MusicResume = false;
        SoundPending = true;
    }
    ShowTimings timings{Interval, AutoAdvance, InSteps, OutSteps};
    DeriveTimings(Settings, timings, Paused);
    Interval = timings.Interval, AutoAdvance = timings.AutoAdvance, InSteps = timings.InSteps, OutSteps = timings.OutSteps;
    if (viewChanged && Phase > 1) DrawFirstStep(*this);
}

void ShowCore::RescaleForView() {
    // A larger view size than the pixels held reads the file again at the size it
    // needs (whole for view size 3); a smaller one shrinks what is there.
    const bool currentRead = RereadForView(*CurrentPicture, CurrentFile, CurrentSize);
    if (currentRead) {
        Composition = std::make_unique<ZIsm>();
        Composition->CopyImage(*CurrentPicture, kStoreAny);
    } else {
        ScalePicture(*CurrentPicture, CurrentSize);
        ScalePicture(*Composition, CurrentSize);
    }
    // (While the leave effect runs the list has moved on: the next slide's file is
    // the one the picture was read from, not the list's next path.) A read under way
    // is for the old view size: the caller starts it again, and the picture it replaces
    // only needs to fit.
    if (ReadPending()) {
        if (NextLoaded) ScalePicture(*NextPicture, NextSize);
    } else if (NextLoaded && !RereadForView(*NextPicture, NextFile, NextSize)) {
        ScalePicture(*NextPicture, NextSize);
    }
    EffectStep = 1;
    AreaDirty = true;
    ComputePictureRects();
    ComputeArea();
}

void ShowCore::OnScreenChanged(const ZRect& clientRect) {
    if (!Started && !CurrentPicture) return;
    ClientRect = clientRect;
    ClientRect.right += 1;
    ClientRect.bottom += 1;
    EndMotion();  // a photo that moves stops where it is, then is scaled as it stands
    if (CurrentPicture && Composition) {
        RescaleForView();
    } else {
        ComputePictureRects();
        ComputeArea();
    }
    CurrentMotionSource.reset();
    if (ReadPending()) RestartRead();
    else if (Settings.Motion != 0) RereadNextForMotion();
    ShowHideBar();
    Repaint(true);
}

void ShowCore::Hide() {
    StopTimer();
    // A list in the middle goes on with its track at the next advance.
    const bool listPlaying = MusicOn;
    StopSounds(true, true);
    if (Settings.WannaRepeatSound || listPlaying) SoundPending = true;
    Platform.Minimise();
    Platform.SetFocus();
}

void ShowCore::Quit() {
    // A read under way is left to itself: the program does not wait for it.
    CancelRead();
    StopTimer();
    EndMotion();
    StopSounds(true, true);
    WriteShowControlBar(Settings.ShowControlBar, SettingsPath);
    if (IntervalChangedLive) WriteLiveInterval(Settings, SettingsPath);
    Closed = true;
    Platform.Close();
}
