/*
 * Plays a preview sequence by elapsed time. Refresh changes the settings and restarts clock and
 * sequence; each tick then hands the elapsed time to the sequence, repaints if something changed
 * and stops the timer at the end.
 */
#include "effect_preview_widget.h"

#include <QPainter>
#include <cstring>

// Sequence is built from Preview, so Preview must stay declared before it.
CEffectPreview::CEffectPreview(QWidget* frame, QSize screen, const PreviewSettings& settings)
    : QWidget(frame), Preview(screen.width(), screen.height()), Sequence(Preview) {
    // Qt clears nothing before paintEvent, so the frame has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(frame->rect());
    Preview.TakeSettings(settings);
    Preview.Show(width(), height());
    FrameTimer.setTimerType(Qt::PreciseTimer);
    FrameTimer.setInterval(kFrameMs);
    connect(&FrameTimer, &QTimer::timeout, this, &CEffectPreview::Tick);
    Clock.start();
}

void CEffectPreview::Refresh(const PreviewSettings& settings, PreviewSequence::Kind kind) {
    ++Refreshes;
    Sequence.Stop();  // the running phase restores its effects before the new settings come
    Preview.TakeSettings(settings);
    Clock.restart();
    Sequence.Start(kind, 0);
    // Shows the first step without waiting 16 ms.
    Tick();
    if (Sequence.Running()) FrameTimer.start();
}

void CEffectPreview::AdvanceTo(double ms) {
    if (Sequence.Advance(ms)) update();
    if (!Sequence.Running()) FrameTimer.stop();
}

void CEffectPreview::Tick() { AdvanceTo(ElapsedMs()); }

QImage CEffectPreview::Frame() const {
    const ZIsm& pixels = Preview.Canvas().Pixels();
    QImage image(pixels.Width(), pixels.Height, QImage::Format_BGR888);
    // QImage pads rows to four bytes, so each is filled through scanLine.
    for (int y = 0; y < pixels.Height; ++y) pixels.ReadSpan(0, pixels.Width() - 1, y, image.scanLine(y));
    return image;
}

void CEffectPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Frame());
}
