#include "quadrants.h"
#include "trans_effect.h"

// Top-left from above, top-right from the right, bottom-left from the left, bottom-right
// from below.
void CTransFill::Run(int step, ZIsm* composition, const ZIsm* picture) {
    if (!composition || !picture) return;
    const Quadrants q(*composition);
    const int my = M(step, q.hh), mx = M(step, q.hw);
    Copy(composition, picture, q.TopLeft(), 0, my - q.hh);
    Copy(composition, picture, q.TopRight(), q.W - mx, 0);
    Copy(composition, picture, q.BottomLeft(), mx - q.hw, q.hh);
    Copy(composition, picture, q.BottomRight(), q.hw, q.H - my);
}
