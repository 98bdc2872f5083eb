// Everything the show's logic asks of the platform: a one-shot timer, the input that is
// waiting while an effect runs, painting, focus, messages, sound, text measuring and the
// control bar's display. The window implements it; tests give a fake.
#pragma once

#include <string>
#include <vector>

#include "geometry.h"
#include "message_box.h"

// Key codes of the keys the show reacts to.
enum ShowKey { KeyEnter = 13, KeyEscape = 27, KeySpace = 32, KeyPageUp = 33, KeyPageDown = 34 };

// An input event taken out of the queue between two effect steps.
struct PendingInput {
    enum Kind { KeyDown, LeftButtonDown, LeftButtonUp, RightButtonDown } Type = KeyDown;
    int Key = 0;
    // Left-button events: the click went to a control on the bar (not to the show window
    // itself nor to the bar's background), and which command that control gives.
    bool OnBarControl = false;
    int BarCommand = 0;
};

// Commands of the control bar's buttons.
enum BarCommand { CommandPrevious = 1022, CommandNext = 1023, CommandPlayPause = 1024 };

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void PlayWav(const std::string& path, bool loop) = 0;
    virtual void StopWav() = 0;
    // The end of the piece is reported through the show's OnMidiFinished.
    virtual void PlayMidi(const std::string& path) = 0;
    virtual void StopMidi() = 0;
};

class ShowPlatform {
public:
    virtual ~ShowPlatform() = default;

    // Timer 101, once after `intervalMs`; false when no timer could be made.
    virtual bool StartTimer(int id, int intervalMs) = 0;
    virtual void StopTimer(int id) = 0;

    // Milliseconds on a steady clock, and the display's frame interval.
    virtual double NowMs() = 0;
    virtual double FrameIntervalMs() { return 1000.0 / 60.0; }
    // Lets the platform run (painting, timers) until the clock reaches `ms`; input
    // events stay queued for TakePendingInput.
    virtual void WaitUntil(double ms) = 0;
    // The pending key-down events first, then the pending left-button events.
    virtual std::vector<PendingInput> TakePendingInput() = 0;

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
};
