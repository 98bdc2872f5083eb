#include "video_platform.h"

#include <cmath>
#include <cstdio>

#include "frame_painter.h"

namespace {
ZRect ToZRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect ToQRect(const ZRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
}  // namespace

VideoPlatform::VideoPlatform(int width, int height, int fps, FrameSink sink)
    : Track([this] { return FrameCount * kTrackRate / Fps; }), Width(width), Height(height), Fps(fps), Sink(std::move(sink)),
      Frame(MakeFrame(width + 1, height + 1)) {}

bool VideoPlatform::StartTimer(int, int intervalMs) {
    TimerOn = true;
    DueMs = NowMs() + intervalMs;
    return true;
}

void VideoPlatform::StopTimer(int) { TimerOn = false; }

void VideoPlatform::WaitUntil(double ms) {
    // A frame lasts from its clock time to the next: the clock stops at the first frame
    // time at or after `ms` (a thousandth of a millisecond absorbs rounding).
    while (!SinkFailed && NowMs() < ms - 1e-3) {
        // A photo that moves is drawn at each frame's own time, as the show draws it at
        // each display refresh; with the clock the video's, the same inputs give the same frames.
        if (FramesOn && Core && !InFrame) {
            InFrame = true;
            Core->OnFrame();
            InFrame = false;
        }
        EmitFrame();
    }
}

void VideoPlatform::EmitFrame() {
    if (!Sink(Frame, Changed)) SinkFailed = true;
    Changed = false;
    ++FrameCount;
    // A MIDI piece that has ended by now tells the show, as the player's notification does.
    const int64_t end = Track.MidiEnd();
    if (end >= 0 && end <= FrameCount * kTrackRate / Fps) {
        Track.EndMidi();
        if (Core) Core->OnMidiFinished(true);  // the next track of a list follows at the end
        Track.ForgetEnd();
    }
}

void VideoPlatform::Invalidate(const ZRect& rect) {
    if (!rect.IsEmpty()) Invalid += ToQRect(rect);
}

void VideoPlatform::Validate(const ZRect& rect) {
    if (!rect.IsEmpty()) Invalid -= ToQRect(rect);
}

void VideoPlatform::UpdateWindow() {
    if (!Shown || !Core) return;
    const QRegion region = Invalid.intersected(Frame.rect());
    Invalid = QRegion();
    if (region.isEmpty()) return;
    const PaintPlan plan = Core->Paint(ToZRect(region.boundingRect()));
    PaintSources sources;
    sources.Composition = Core->Composition.get();
    sources.Clip = Core->ClipPicture.get();
    sources.ClientRect = Core->ClientRect;
    sources.CaptionFont = &Captions.Font;
    DrawPlanInto(Frame, region, plan, sources);
    Changed = true;
}

void VideoPlatform::ShowWindow() {
    const bool first = !Shown;
    Shown = true;
    Invalid = Frame.rect();
    if (first && Core) Core->OnFirstShow({0, 0, Frame.width(), Frame.height()});
}

MessageAnswer VideoPlatform::ShowMessage(const std::string& text, const std::string&, MessageButtons, MessageIcon) {
    std::fprintf(stderr, "brisu-render: %s\n", text.c_str());
    return MessageAnswer::No;
}
