// The show core's platform for a video: a virtual screen whose frames are recorded instead
// of shown. The clock is the video's: it moves one frame at a time, only while the show
// waits (each effect step is one frame; a timer's interval is as many frames as it
// lasts), and every frame that passes is handed to the sink as the show painted it. No
// input ever comes; messages go to standard error.
#pragma once

#include <QImage>
#include <QRegion>
#include <functional>
#include <memory>

#include "caption_font.h"
#include "show_core.h"
#include "sound_track.h"

class VideoPlatform : public ShowPlatform, public MessageBoxHost {
public:
    // Takes each frame (Width x Height at the top left of the image) and whether it changed
    // since the last one; false stops the show.
    using FrameSink = std::function<bool(const QImage& frame, bool changed)>;

    VideoPlatform(int width, int height, int fps, FrameSink sink);

    ShowCore* Core = nullptr;
    SoundTrack Track;

    // The frames passed so far: the video clock.
    int64_t Frames() const { return FrameCount; }
    // The advance timer: running, and the clock time at which it runs out.
    bool TimerRunning() const { return TimerOn; }
    double TimerDueMs() const { return DueMs; }
    // The sink refused a frame: the show is to end.
    bool Failed() const { return SinkFailed; }

    bool StartTimer(int id, int intervalMs) override;
    void StopTimer(int id) override;
    double NowMs() override { return double(FrameCount) * 1000.0 / Fps; }
    double FrameIntervalMs() override { return 1000.0 / Fps; }
    void WaitUntil(double ms) override;
    void RunFrames(bool on) override { FramesOn = on; }
    std::vector<PendingInput> TakePendingInput() override { return {}; }
    void Invalidate(const ZRect& rect) override;
    void Validate(const ZRect& rect) override;
    void UpdateWindow() override;
    void ShowWindow() override;
    void SetFocus() override {}
    void Minimise() override {}
    void Close() override {}
    int ScreenHeight() override { return Height; }
    MessageBoxHost& Messages() override { return *this; }
    SoundPlayer& Sound() override { return Track; }
    int TextWidth(const std::string& text) override { return Captions.TextWidth(text); }
    int LineHeight() override { return Captions.LineHeight(); }
    void ShowBar(const BarState&) override {}
    int BarHeight() override { return 0; }

    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                              MessageIcon icon) override;

private:
    void EmitFrame();

    int Width, Height, Fps;
    FrameSink Sink;
    CaptionFont Captions;
    QImage Frame;  // the window: one pixel wider and taller than the screen, as the show's
    QRegion Invalid;
    bool Shown = false, Changed = true, SinkFailed = false;
    int64_t FrameCount = 0;
    bool TimerOn = false;
    bool FramesOn = false;  // the show draws a photo's motion before each frame
    bool InFrame = false;
    double DueMs = 0;
};
