// The paint plan: what a repaint of the window draws, and which rectangles are invalidated
// or validated to make the window ask for it.
#include <algorithm>

#include "effect_codes.h"
#include "show_core.h"

namespace {
// Rectangles that do not meet give an inverted result (right below left, or bottom below top), not
// an empty one; Paint only compares it with ClientRect.
ZRect Intersect(const ZRect& a, const ZRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Inside(const ZRect& inner, const ZRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}
}  // namespace

void ShowCore::Repaint(bool full) {
    // Kept before UpdateWindow, because Paint clears AreaDirty and the page fields below still
    // depend on it.
    const bool wasDirty = AreaDirty;
    ZRect rect;
    if (full) {
        FullRepaint = true;
        rect = ClientRect;
    } else {
        rect = AreaDirty ? PictureArea : PictureRect;
    }
    Platform.Invalidate(rect);
    if (!full) ValidateBar();
    Platform.UpdateWindow();
    if (wasDirty) {
        Platform.Invalidate(PageEditRect);
        Platform.Invalidate(CountEditRect);
        Platform.UpdateWindow();
    }
}

void ShowCore::ValidateBar() {
    if (Started) Platform.Validate(Settings.ShowControlBar ? BarRect : ShowBarButtonRect);
}

void ShowCore::ClearMargins() {
    Platform.Invalidate(LeftStrip);
    Platform.Invalidate(RightStrip);
    StripsPending = true;
    // An overflowing caption line needs two paints: a full one, then one with its own rectangle
    // invalidated. Paint clears AreaDirty each time, so it is set again after each UpdateWindow.
    if (!TitleOverflow && !MemoOverflow) return;
    FullRepaint = true;
    ValidateBar();
    Platform.UpdateWindow();
    AreaDirty = true;
    if (TitleOverflow) Platform.Invalidate(TitleLineRect);
    if (MemoOverflow) Platform.Invalidate(MemoLineRect);
    ValidateBar();
    Platform.UpdateWindow();
    AreaDirty = true;
}

PaintPlan ShowCore::Paint(const ZRect& update) {
    PaintPlan plan;
    if (Intersect(update, ClientRect) == ClientRect && Settings.ViewSize != kViewOwnSize) FullRepaint = true;
    const uint32_t colour = Settings.BGColor;
    const bool clip = !Settings.ClipPath.empty() && Settings.ViewSize != kViewOwnSize;
    // The side strips that ClearMargins gave up get the background, unless the whole
    // background is drawn anyway.
    if (StripsPending && !(SuspendPaint || FullRepaint)) {
        for (const ZRect& strip : {LeftStrip, RightStrip}) {
            // One more column and row, since a fill leaves out its last ones: a strip {0, 0, 80,
            // 600} is passed as {0, 0, 81, 601}.
            if (clip) plan.ClipParts.push_back(strip);
            else plan.Fills.push_back({{strip.left, strip.top, strip.right + 1, strip.bottom + 1}, colour});
        }
    }
    StripsPending = false;
    if (AreaDirty || SuspendPaint || FullRepaint) {
        bool background = true;
        // With only AreaDirty set in a started show, the whole area is filled only if the previous
        // picture sticks out of the new one: 0 to 800 across against 100 to 700 does. Otherwise,
        // and whenever the leave effect is EffectMove, four bands around CentredRect are filled
        // and the picture's place is left alone.
        if (!(SuspendPaint || FullRepaint || !Started))
            background = Settings.OutEffect == EffectMove ? false : !Inside(PrevPictureRect, PictureRect);
        const ZRect& a = PictureArea;
        if (background) {
            if (SuspendPaint || FullRepaint) {
                if (clip) plan.DrawClip = true;
                else plan.Fills.push_back({ClientRect, colour});
            }
            plan.Fills.push_back({a, colour});
        } else {
            const ZRect& c = CentredRect;
            plan.Fills.push_back({{a.left, a.top, a.right, c.top + 1}, colour});
            plan.Fills.push_back({{a.left, c.bottom, a.right, a.bottom}, colour});
            plan.Fills.push_back({{a.left, a.top, c.left + 1, a.bottom}, colour});
            plan.Fills.push_back({{c.right, a.top, a.right, a.bottom}, colour});
        }
        plan.Captions = DrawCaptions();
        plan.DrawCaptions = plan.Captions.Any;
        // Later paints bring only the composition, motion frame and notice until one of these
        // flags is set again.
        AreaDirty = FullRepaint = false;
    }
    plan.CompositionAt = PictureRect;
    if (MotionInFrame && CurrentMotionSource) {
        // A borrowed pointer: the plan must not outlive CurrentMotionSource.
        plan.MotionSource = CurrentMotionSource.get();
        plan.Motion = MotionOnScreen;
    }
    if (NoticeShown) {
        plan.Notice = Notice;
        // Set here too, as a paint that skipped DrawCaptions still has the default colour 0.
        plan.Captions.BackColour = Settings.BGColor;
    }
    return plan;
}
