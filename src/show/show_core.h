// The show's logic without a window: the three-phase playback machine (advance, leave
// effect, enter effect) with its timer and the input taken between effect steps, the
// show's pictures and layout, the paint plan, the captions and when sound plays.
//
// Input handlers run nested inside effect loops (PumpInput); the flags Interrupted,
// Paused and ManualStep, and the effect settings compared after each pump, decide
// whether an outer loop goes on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "motion_frame.h"
#include "picture_files.h"
#include "picture_prep.h"
#include "show_platform.h"
#include "show_settings.h"
#include "slide_list.h"
#include "prefetched_read.h"
#include "slide_reader.h"
#include "transition.h"

constexpr int kAdvanceTimer = 101;
// The background sound fades out over this when the show reaches its own end.
constexpr int kSoundFadeMs = 1000;

struct CaptionLine {
    bool Shown = false;
    std::string Text;
    ZRect Rect;  // the text is centred horizontally in it
};

struct CaptionLayout {
    bool Any = false;
    CaptionLine Title, Memo;
    uint32_t TextColour = 0xFFFFFF, BackColour = 0;
};

// What a paint of the window must do, in order.
struct PaintPlan {
    struct Fill {
        ZRect Rect;  // covers the rectangle less its last column and row, as the platform fills
        uint32_t Colour = 0;
    };
    bool DrawClip = false;  // the tiled background picture over ClientRect, before the fills
    // Parts of the tiled background picture (tiles anchored at ClientRect's origin), drawn
    // before the fills: the side strips that ClearMargins gave up, when the background is
    // the picture. With a plain background they are among the fills instead.
    std::vector<ZRect> ClipParts;
    std::vector<Fill> Fills;
    bool DrawCaptions = false;
    CaptionLayout Captions;
    // A notice (its colours those of Captions), drawn over everything else.
    CaptionLine Notice;
    ZRect CompositionAt;  // where the composition goes, one to one, its part (0, 0, width, height)
    // While a photo moves on a platform that draws motion frames itself: the frame drawn
    // from this source in the composition's place (the composition is not up to date).
    const ZIsm* MotionSource = nullptr;
    MotionFrame Motion;
};

class ShowCore : public ShowHost {
public:
    ShowCore(SlideList& slides, ShowPlatform& platform, std::string settingsPath, const std::string& programFolder);
    ~ShowCore() override;

    // Part of the slide list's show host. Where the platform reads in the background,
    // LoadNext starts the read of the next slide and returns (true when a read started);
    // the advance takes the picture, holding on while it is read and answering input.
    // The show's first picture is waited for at once (the window is not shown yet).
    bool LoadNext() override;
    void MakeVisible() override;
    void Step(bool preloadNext) override;

    // Playback.
    void RunOutEffect();
    void RunInEffect();
    void PumpInput();
    void StartTimer();
    void StopTimer();
    void OnTimer(int id);
    bool CanResume() const { return (AutoAdvance && !Paused) || Phase > 1; }
    void TogglePause(bool rewind);
    void Previous();
    // A command of the control bar (BarCommand), outside the input pump or from it.
    void OnCommand(int command);
    void NextByHand();
    void PreviousByHand();
    void AskEnd();
    void ResumeAfterDialog();
    void UpdateBar(bool refreshCount, bool refreshPlayButton);

    // Window events. OnFirstShow comes once the bar is laid out (BarHeight known); it
    // shows or hides the bar by ShowControlBar.
    void OnFirstShow(const ZRect& clientRect);
    // The show has moved to another screen (its own was unplugged): laid out again for the
    // new client rectangle, the pictures scaled for the new screen, the effect under way
    // started over, everything repainted. The bar's rectangles are set before.
    void OnScreenChanged(const ZRect& clientRect);
    void OnKeyDown(int key);
    void OnLeftButtonDown();
    void OnRightButtonDown();
    void OnMouseMove();
    void OnActivate(bool active);
    void OnMidiFinished(bool successful);
    // Focus entering the page number or page count field of the bar.
    void OnPageFieldFocus();

    // Navigation in any mode: what the arrow keys, Home and End, P, the media keys and
    // the mouse wheel do, and what remote control calls. Each may run from an effect
    // loop's input pump or outside it:
    // - between transitions (Phase 1) the move plays its effects, as a slide by hand does;
    // - while a transition runs or waits half-way (Phase 2 or 3) it is finished at once,
    //   without effects, and the move goes on from there, as the bar's buttons do.
    // In a timed show the advance timer starts again, with the full interval, once the new
    // slide is on the screen; a paused show stays paused. Nothing happens before the first
    // picture is on the screen or after the show has ended.
    //
    // The slide after the one on the screen. At the end of an album that does not repeat
    // (RepeatMode 0, or the marked slides only): nothing in a timed show; by hand the
    // question "Terminare?", as Enter asks it.
    void GoToNext();
    // The slide before the one on the screen; nothing on the first.
    void GoToPrevious();
    // The first and the last slide of the album; nothing when it is on the screen already,
    // nor while only marked slides are played.
    void GoToFirst();
    void GoToLast();
    // Whether GoToNext and GoToPrevious would move (whatever the control bar shows).
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    // The index in the album of the slide on the screen (the one leaving while a leave
    // effect runs); -1 before the first picture.
    int ShownIndex() const;
    // Timed play: pauses a playing show or resumes a paused one (the bar's play button);
    // Play and Pause do only their half. Nothing in a show by hand.
    void TogglePlayPause();
    void Play();
    void Pause();
    bool Playing() const { return AutoAdvance && !Paused; }
    // The + (direction > 0) and - keys: the interval of a timed show one step up or down
    // (StepIntervalMs), taken at once (a running wait starts again with it) and shown for
    // a second in a notice line. The interval becomes a free one ("Personalizzata",
    // IntervalMs, with PlaySpeed the nearest speed), written when the show ends. Nothing
    // in a show by hand.
    void ChangeInterval(int direction);
    // A command of remote control (RemoteCommand), from the input pump while a transition
    // runs or at once between transitions: the navigation and play/pause above, as the
    // media keys give them; RemoteStop ends the show as Escape does.
    void OnRemoteCommand(int command);
    // The notice's time is up: it leaves the screen.
    void OnNoticeTimer();

    // The control bar's visibility follows ShowControlBar.
    void ShowHideBar();
    // Runs the settings sheet and takes its values on OK. applyLayout false is the sheet
    // asked for from the command line: no show runs, so no picture, bar or focus is
    // touched; the values are only written to the settings file.
    void OpenSettings(bool applyLayout);

    // Pictures and layout.
    void ComputeArea();
    void ComputePictureRects();
    bool PreparePicture(ZIsm& picture);
    bool ScalePicture(ZIsm& picture, ZSize size);
    // Reads a slide's file for the view size and prepares it; `fileSize` gets the size of
    // the picture in its file (whatever size was decoded). With `motionSource` and the
    // Motion setting on, the read is large enough for the photo's closest view, and the
    // photo as its motion draws from goes there (none with Motion off).
    bool ReadPicture(ZJpegIsm& picture, const std::string& path, ZSize& fileSize,
                     std::unique_ptr<ZIsm>* motionSource = nullptr);
    // After a view-size change: when the new target needs more pixels than the picture
    // holds, reads the file again and prepares it for the new view size. False (the
    // picture untouched) when it holds enough, or the file can no longer be read as it was.
    bool RereadForView(ZJpegIsm& picture, const std::string& path, ZSize fileSize);
    // Reads the file of a picture held again (for the settings now in force); false, and the
    // picture kept, when the file cannot be read or has changed.
    bool ReadAgain(ZJpegIsm& picture, const std::string& path, ZSize fileSize);
    void SwapPictures();
    // After a change of Motion or of the view size: the next picture read again with
    // (or without) the photo its motion draws from.
    void RereadNextForMotion();
    // A photo of a folder album (or, with CaptionsFromPhotos, a list slide without some
    // caption lines) takes its title, date and memo from the photo's own data, once, when
    // it comes on the screen.
    void TakePhotoCaptions(SlideItem& slide);
    void LoadClip();

    // Background reads. A read of the next slide has been asked for and not yet taken.
    bool ReadPending() const { return Reader && Reader->Pending(); }
    // The platform, on the show's thread, after the reader told it a read has finished.
    void OnReadFinished();
    // Whether the show is held for a read (the first picture's, or an advance's): the
    // platform may end its wait as soon as a read finishes.
    bool WaitingForRead() const { return ReadWaits > 0; }
    // The read under way is discarded and no more are started or told of: the window is
    // going away. Does not wait for a decoder.
    void EndReads();
    // How the reader reads a slide (tests put a slow decoder here).
    SlideReadFunction ReadFunction = ReadSlidePicture;
    // A read of the first slide begun before the show was made: the show's first read
    // takes it when it asks for the same read (and drops it otherwise).
    std::shared_ptr<PrefetchedRead> EarlyRead;
    void ApplySettings(const ShowSettings& settings, bool applyLayout);
    // The same for a sheet closed with OK, whose last active page becomes SettingsPage.
    void ApplySettings(const ShowPlatform::SheetResult& sheet, bool applyLayout);
    void Hide();
    void Quit();
    void Repaint(bool full);
    void ValidateBar();
    void ClearMargins();
    PaintPlan Paint(const ZRect& update);
    CaptionLayout DrawCaptions();

    // Pan and zoom (the Motion setting). Once a photo's enter effect has ended it moves
    // until its leave effect starts, drawn at each display frame (OnFrame) at the point
    // the time elapsed gives; paused, inactive or under a dialog it holds. The leave
    // effect starts from the last frame shown.
    void StartMotion();
    void EndMotion();
    // The pictures scaled again for the view size or screen, the layout computed again.
    void RescaleForView();
    void OnFrame();
    // How long a photo's motion lasts: the interval, or 10 s played by hand.
    double MotionDurationMs() const;
    // The composition filled with the motion frame last shown, where the platform drew it
    // instead (the plan gives no motion frame afterwards, until the next OnFrame).
    void SettleMotionFrame();

    // Sound.
    void PlaySoundFile(const std::string& path, bool start, bool repeat);
    void StopSounds(bool wav, bool midi);
    // The sound moment of an advance: SoundPath's file by its kind, or the tracks of a
    // folder or playlist one after the other.
    void StartBackgroundSound();
    // The show has reached its own end: the sound fades out over kSoundFadeMs.
    void FadeOutSound();

    SlideList& Slides;
    ShowPlatform& Platform;
    std::string SettingsPath;
    ShowSettings Settings;  // RepeatMode lives in Slides

    // Derived from the settings.
    int32_t Interval = 5000;
    bool AutoAdvance = true;
    int32_t InSteps = 30, OutSteps = 30;

    // Playback state.
    int Phase = 1;
    int EffectStep = 0;
    int ChosenEffect = 0;
    bool TimerOn = false;
    int TimerId = 0;
    bool Paused = false;
    bool Interrupted = false;
    bool ManualStep = false;
    bool Started = false;
    bool DialogOpen = false;
    bool NextLoaded = false;
    bool SoundPending = true;
    bool PrevEnabled = false;
    bool NextEnabled = true;
    bool Closed = false;  // Quit ran
    bool IntervalChangedLive = false;  // + or - changed the interval: Quit writes it

    // A short line of text over the show (the interval after + or -), in the captions'
    // style, for a second.
    bool NoticeShown = false;
    CaptionLine Notice;
    bool Visible = false;  // MakeVisible ran

    // Pictures.
    bool UseJpegRoute = false;
    bool FullDecode = false;  // every picture decoded at full size, however small its view
    std::unique_ptr<ZIsm> Composition;
    std::unique_ptr<ZJpegIsm> CurrentPicture, NextPicture, ClipPicture;
    SlideItem* CurrentSlide = nullptr;
    ZSize CurrentSize, NextSize;
    std::string CurrentFile, NextFile;  // the files CurrentPicture and NextPicture were read from

    // Layout and painting.
    ZRect ClientRect, PictureArea, LeftStrip, RightStrip, CentredRect;
    ZRect PictureRect{0, 0, 10, 10}, PrevPictureRect, BarRect, ShowBarButtonRect, PageEditRect, CountEditRect;
    ZRect TitleLineRect, MemoLineRect;
    bool TitleOverflow = false, MemoOverflow = false;
    bool SuspendPaint = false, FullRepaint = true, AreaDirty = true;
    bool AppActive = true;
    int SettingsPage = 0;
    // The folder last accepted in the save dialog, for the program's run; the window layer
    // sets it to the user's home folder at start.
    std::string LastSaveFolder;
    double PresentedAtMs = -1e18;  // when the last effect step was put on the screen

    // Pan and zoom: the photos read for their closest view, without a frame (none with
    // Motion off), the current photo's path and how far along it the time has come.
    std::unique_ptr<ZIsm> CurrentMotionSource, NextMotionSource;
    MotionPlan CurrentMotion;
    bool MotionRunning = false;
    double MotionElapsedMs = 0, MotionLastMs = 0;
    double MotionShown = -1;  // the progress of the frame on the screen; -1 none yet
    // The frame on the screen when the platform drew it and the composition lags behind.
    bool MotionInFrame = false;
    MotionFrame MotionOnScreen;
    int MotionCount = 0;      // photos given a motion: even ones zoom in, odd ones out
    uint64_t MotionSeed = 0;  // the photos' targets are drawn from it (set at start)
    EffectClock RandomClock = SystemEffectClock;  // what random effects are drawn from

    // Music of a folder or playlist: the tracks in playing order, the one playing (or to
    // play when the music resumes); MusicOn while one of them plays.
    std::vector<std::string> MusicTracks;
    size_t MusicTrack = 0;
    bool MusicOn = false;
    bool MusicResume = false;  // stopped in the middle: the next start goes on with MusicTrack
    double MusicPassStartMs = 0;  // when the list's present pass began

private:
    bool EffectLoop(bool entering);
    // The move to slide `index` for GoToFirst and GoToLast.
    void GoToSlide(int index);
    // A move by hand (next, previous, a slide): the timer stopped, the effects off unless
    // between two slides, the steps taken as by hand, then the bar brought up to date.
    void MoveByHand(const std::function<void()>& move);
    void ShowNotice(const std::string& text);
    // The input between two effect steps, once the clock has reached `untilMs`.
    void PumpInputUntil(double untilMs);
    // LoadNext on the calling thread: the read and, for each unreadable picture, its
    // slide's removal, at once.
    bool LoadNextAtOnce();
    // How the show's slides are read now; with the motion's zoom when `motion`.
    SlideReadParams ReadParams(bool motion) const;
    // Asks the reader for the slide after CurrentIndex (the first readable one of a few
    // from there on); false when there is none.
    bool StartRead();
    // The read under way asked for again with the settings as they are now.
    void RestartRead();
    void CancelRead();
    // What taking a finished read did.
    // Kept: unreadable, and no other slide to try, so the next picture stays as it was.
    enum class ReadTaken { None, Stored, Kept, Removed, AdvanceAgain, Discarded };
    ReadTaken TakeRead();
    // The advance's hold for the read under way, one frame at a time with the input taken
    // between: Ready when the picture is in (or none could be read), AdvanceAgain when
    // the slide the list had advanced to could not be read and left the album, Stopped as
    // an effect loop stops (input, a pause, the end, a Step run from the input).
    enum class ReadWait { Ready, AdvanceAgain, Stopped };
    ReadWait AwaitRead();
    // Step's hold in phase 2: true when the leave effect may start; false when Step is to
    // return (stopped, or the list advanced again in a Step of its own).
    bool HoldForRead(bool preloadNext);
    bool AwaitFirstRead();
    std::unique_ptr<SlideReader> Reader;
    const SlideItem* ReadSlide = nullptr;  // the first slide the read asked for tries
    // How many slides a read tries: one, doubled after each read that found none readable
    // (a run of missing files leaves in a few passes), one again after a read.
    int ReadBatch = 1;
    int ReadWaits = 0;                     // AwaitRead and AwaitFirstRead running
    void ToggleBar();
    void RunAbout();
    void RunSettings();
    void SavePhotos();
    void SetPhase(int phase) {
        Phase = phase;
        ++PhaseChanges;
    }
    // Counts phase changes, so that an effect loop, and the Step around it, can tell that
    // a Step run from inside the loop's input pump has already moved the show on.
    int PhaseChanges = 0;
    // ClearMargins gave the side strips up; the next paint gives them the background.
    bool StripsPending = false;
    // Plays MusicTracks from MusicTrack on, skipping tracks that cannot be started.
    void PlayMusicTrack();
    void NextMusicTrack();
};
