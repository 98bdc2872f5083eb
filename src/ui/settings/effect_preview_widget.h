// The live preview beside the sheet's pages: the window-free preview (EffectPreview)
// played as an animation. A precise 16 ms timer shows, at each display frame, the step
// that is due, so each effect lasts about a second and the sheet keeps taking input; a
// new refresh replaces the sequence that is running.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "effect_preview.h"
#include "preview_sequence.h"

class CEffectPreview : public QWidget {
    Q_OBJECT
public:
    // Covers `frame` whole. `screen` is the size of the screen the show fills.
    CEffectPreview(QWidget* frame, QSize screen, const PreviewSettings& settings);

    // TakeSettings, then the sequence of that kind, replacing a running one.
    void Refresh(const PreviewSettings& settings, PreviewSequence::Kind kind);
    bool Running() const { return Sequence.Running(); }
    int RefreshCount() const { return Refreshes; }

    // Draws what is due `ms` after the sequence started (the timer does this).
    void AdvanceTo(double ms);
    double ElapsedMs() const { return double(Clock.nsecsElapsed()) / 1e6; }

    EffectPreview& Core() { return Preview; }
    const PreviewSequence& Steps() const { return Sequence; }
    // The client area as the widget paints it.
    QImage Frame() const;

    static constexpr int kFrameMs = 16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Tick();
    EffectPreview Preview;
    PreviewSequence Sequence;
    QTimer FrameTimer;
    QElapsedTimer Clock;
    int Refreshes = 0;
};
