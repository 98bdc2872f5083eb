// When the effect steps go on the screen: each one display frame after the previous one
// was due, not after it was presented, so that a step's own cost (drawing and presenting
// it) does not lengthen the effect. A 30-step effect at 60 Hz takes 30 frames, 0.5 s.
#pragma once

// The time the step after one due at `dueMs` is due. None is skipped: a show that has
// fallen more than a frame behind (steps that cost more than a frame each, a dialog or a
// pause between two steps) counts afresh from `nowMs` instead of hurrying to catch up.
inline double NextStepDueMs(double dueMs, double nowMs, double frameMs) {
    const double next = dueMs + frameMs;
    return next < nowMs - frameMs ? nowMs : next;
}
