#include "quadrants.h"
#include "trans_effect.h"

// Four phases: bottom-left, bottom-right, top-left, top-right each fall from y = -hh
// into place, the ones of earlier phases drawn in place first.
void CTransGrid::Run(int step, ZIsm* composition, const ZIsm* picture) {
    if (!composition || !picture) return;
    const Quadrants q(*composition);
    const int T = Last - First;
    const int s = Cut16(step);
    if (T < 6) {  // never asked for: the whole picture at the end, nothing before
        if (s >= T) Copy(composition, picture, ZRect{0, 0, q.W, q.H}, 0, 0);
        return;
    }
    const int d = T / 3, e = (T - 2 * d) / 2;
    auto fall = [](int done, int length, int steps, int hh) { return Cut16(MulDiv(done, length, steps)) - hh; };
    if (s <= d) {
        Copy(composition, picture, q.BottomLeft(), 0, fall(s, q.H, d, q.hh));
    } else if (s <= 2 * d) {
        Copy(composition, picture, q.BottomLeft(), 0, q.hh);
        Copy(composition, picture, q.BottomRight(), q.hw, fall(s - d, q.H, d, q.hh));
    } else if (s <= 2 * d + e) {
        Copy(composition, picture, q.BottomHalf(), 0, q.hh);
        Copy(composition, picture, q.TopLeft(), 0, fall(s - 2 * d, q.hh, e, q.hh));
    } else {
        Copy(composition, picture, q.BottomHalf(), 0, q.hh);
        Copy(composition, picture, q.TopLeft(), 0, 0);
        Copy(composition, picture, q.TopRight(), q.hw, fall(s - 2 * d - e, q.hh, T - 2 * d - e, q.hh));
    }
}
