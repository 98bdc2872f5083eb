/*
 * Slides the whole picture along the chosen direction by working out its offset from the progress
 * measure M and handing one full-size rectangle to Copy, which clips it or notes it for Draw.
 */
#include <algorithm>

#include "effect_codes.h"
#include "trans_effect.h"

// The whole picture starts one picture size away and reaches (0, 0) at the last step.
void CTransScroll::Run(int step, ZIsm* composition, const ZIsm* picture) {
    if (!composition || !picture) return;
    const int W = Cut16(std::max(composition->Width(), picture->Width()));
    const int H = Cut16(std::max(composition->Height, picture->Height));
    const int mw = M(step, W), mh = M(step, H);
    int x = 0, y = 0;
    switch (Direction) {
        // With H = 480 and Last = 10, step 5 gives mh = 240 and y = 240, halfway up from below.
        case DirUp: y = H - mh; break;
        case DirUpRight: x = mw - W, y = H - mh; break;
        case DirRight: x = mw - W; break;
        case DirDownRight: x = mw - W, y = mh - H; break;
        case DirDown: y = mh - H; break;
        case DirDownLeft: x = W - mw, y = mh - H; break;
        case DirLeft: x = W - mw; break;
        case DirUpLeft: x = W - mw, y = H - mh; break;
        default: break;
    }
    Copy(composition, picture, ZRect{0, 0, picture->Width(), picture->Height}, x, y);
}
