// Everything the show's logic asks of the platform: a one-shot timer, the input that is
// waiting while an effect runs, painting, focus, messages, sound, text measuring and the
// control bar's display. The window implements it; tests give a fake.
#pragma once

#include <string>
#include <vector>

#include "geometry.h"
#include "message_box.h"
#include "remote_command.h"
#include "show_settings.h"

// Key codes of the keys the show reacts to.
enum ShowKey { KeyEnter = 13, KeyEscape = 27, KeySpace = 32, KeyPageUp = 33, KeyPageDown = 34 };

// The keys that go through the album in any mode, pause a timed show and change its
// interval; the media keys; and the mouse wheel, which the show takes as two keys.
enum ShowNavigationKey {
    KeyEnd = 35,
    KeyHome = 36,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyP = 80,
    KeyPlus = 107,
    KeyMinus = 109,
    KeyMediaNext = 176,
    KeyMediaPrevious = 177,
    KeyMediaStop = 178,
    KeyMediaPlayPause = 179,
    KeyWheelDown = 0x10001,  // one notch towards the user: the next slide
    KeyWheelUp = 0x10002,    // one notch away: the previous slide
};

// An input event taken out of the queue between two effect steps.
struct PendingInput {
    // Remote: a command of remote control (RemoteCommand in Key), taken with the keys.
    enum Kind { KeyDown, LeftButtonDown, LeftButtonUp, RightButtonDown, Remote } Type = KeyDown;
    // Where a button event went: the show window itself, the bar's own background (which
    // does nothing), or a control on the bar, whose command BarCommand then names.
    int Key = 0;
    enum Where { ShowWindow, Bar, BarControl } Target = ShowWindow;
    int BarCommand = 0;
};

// Commands of the control bar's buttons (and of the show-bar and hide-bar buttons, 1030).
enum BarCommand {
    CommandQuit = 1020,
    CommandSettings = 1021,
    CommandPrevious = 1022,
    CommandNext = 1023,
    CommandPlayPause = 1024,
    CommandHide = 1029,
    CommandToggleBar = 1030,
    CommandSavePhotos = 1031,
    CommandAbout = 1077,
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void PlayWav(const std::string& path, bool loop) = 0;
    virtual void StopWav() = 0;
    // The end of the piece is reported through the show's OnMidiFinished.
    virtual void PlayMidi(const std::string& path) = 0;
    virtual void StopMidi() = 0;
    // Compressed music (MP3, Ogg Vorbis or Opus, FLAC), in the one music slot that MIDI
    // also uses: played once, or looped without a gap. A piece played once reports its end
    // through OnMidiFinished too. Players without music support play nothing.
    virtual void PlayMusic(const std::string& path, bool loop) { (void)path, (void)loop; }
    virtual void StopMusic() {}
    // Whether a piece plays in the music slot now: false once it has ended, been stopped,
    // or could not be started at all.
    virtual bool MusicPlaying() const { return false; }
    // Fades everything that plays out over `durationMs` (stopped at once by default).
    virtual void FadeOut(int durationMs) {
        (void)durationMs;
        StopWav();
        StopMidi();
        StopMusic();
    }
};

class ShowPlatform {
public:
    virtual ~ShowPlatform() = default;

    // Timer 101, once after `intervalMs`; false when no timer could be made.
    virtual bool StartTimer(int id, int intervalMs) = 0;
    virtual void StopTimer(int id) = 0;
    // A second one-shot timer, for how long a notice stays on the screen: after
    // `durationMs` the platform calls the show's OnNoticeTimer (outside any effect loop's
    // input pump). Starting it again restarts it.
    virtual void StartNoticeTimer(int durationMs) { (void)durationMs; }

    // Milliseconds on a steady clock, and the display's frame interval.
    virtual double NowMs() = 0;
    virtual double FrameIntervalMs() { return 1000.0 / 60.0; }
    // Lets the platform run (painting, timers) until the clock reaches `ms`; input
    // events stay queued for TakePendingInput.
    virtual void WaitUntil(double ms) = 0;
    // While on, the platform calls the show's OnFrame once a display frame, between
    // events (never from inside WaitUntil): a photo's pan and zoom is drawn that way.
    virtual void RunFrames(bool on) { (void)on; }
    // True when the platform draws a paint plan's motion frame (PaintPlan::MotionSource)
    // straight into what it shows: the show then leaves the composition as it was during
    // the motion and fills it with the last frame shown when the motion stops.
    virtual bool DrawsMotionFrames() { return false; }
    // The pending key-down events first, then the pending left-button events.
    virtual std::vector<PendingInput> TakePendingInput() = 0;

    // True to read the next slide on a worker thread while the show goes on; false reads
    // each picture at once, where it is asked for (a video recorder, most tests).
    virtual bool ReadsInBackground() { return false; }
    // Called on the reader's worker thread when a read has finished: the platform calls
    // the show's OnReadFinished soon, on the show's own thread. Must not block.
    virtual void ReadFinishedElsewhere() {}

    // Painting: marks a rectangle for repainting or as needing none, and paints the
    // marked parts now (the platform then asks the show for its paint plan).
    virtual void Invalidate(const ZRect& rect) = 0;
    virtual void Validate(const ZRect& rect) = 0;
    virtual void UpdateWindow() = 0;

    // Makes the window visible; its first showing reaches the show as OnFirstShow.
    virtual void ShowWindow() = 0;
    virtual void SetFocus() = 0;
    virtual void Minimise() = 0;
    virtual void Close() = 0;  // asks the window to close: the program ends
    virtual int ScreenHeight() = 0;

    virtual MessageBoxHost& Messages() = 0;
    virtual SoundPlayer& Sound() = 0;

    // Caption text measuring with the caption font.
    virtual int TextWidth(const std::string& text) = 0;
    virtual int LineHeight() = 0;

    // The control bar's display: page number and count, and which buttons work.
    struct BarState {
        int Page = 0, PageCount = 0;
        bool PrevEnabled = false, NextEnabled = true, PlayEnabled = true, Playing = false;
        bool RefreshCount = false, RefreshPlayButton = false;
    };
    virtual void ShowBar(const BarState& state) = 0;
    virtual int BarHeight() = 0;
    // Makes the bar visible (and the show-bar button hidden), or the other way round.
    virtual void ShowHideBar(bool showBar) { (void)showBar; }

    // The show's modal dialogs. Each returns when the user has closed it; the show stops
    // its timer and suspends painting around them.
    struct SheetResult {
        bool Accepted = false;   // closed with OK
        ShowSettings Settings;   // the sheet's values, when accepted
        int LastPage = 0;        // the page that was active when the sheet closed
        bool SoundTried = false; // a sound was tried on the background page
    };
    // ownedByShow false: the sheet was asked for from the command line, with no show
    // behind it; it is centred on the screen under the pointer.
    virtual SheetResult RunSettingsSheet(const ShowSettings& settings, int startPage, bool ownedByShow) {
        (void)settings, (void)startPage, (void)ownedByShow;
        return {};
    }
    virtual void RunAboutBox() {}
    struct SaveChoice {
        bool Accepted = false;
        bool All = false;    // "Tutte" rather than "Questa"
        std::string Folder;  // an existing folder, without a trailing '/'
    };
    virtual SaveChoice RunSaveDialog(const std::string& folder) {
        (void)folder;
        return {};
    }
};
