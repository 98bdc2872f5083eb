/*
 * Uncovers the picture in place by trimming a full-size rectangle on the sides the direction
 * names, by an amount taken from the step, and copying what is left to the same coordinates.
 */
#include <algorithm>

#include "effect_codes.h"
#include "trans_effect.h"

// The uncovered part of the picture is shown where it belongs; the edge moves with M.
void CTransWipe::Run(int step, ZIsm* composition, const ZIsm* picture) {
    if (!composition || !picture) return;
    const int W = Cut16(std::max(composition->Width(), picture->Width()));
    const int H = Cut16(std::max(composition->Height, picture->Height));
    ZRect r{0, 0, picture->Width(), picture->Height};
    switch (Direction) {
        case DirUp: r.top = H - M(step, H); break;
        case DirUpRight: r.right = M(step, W), r.top = H - M(step, H); break;
        case DirRight: r.right = M(step, W); break;
        case DirDownRight: r.right = M(step, W), r.bottom = M(step, H); break;
        case DirDown: r.bottom = M(step, H); break;
        case DirDownLeft: r.left = W - M(step, W), r.bottom = M(step, H); break;
        case DirLeft: r.left = W - M(step, W); break;
        case DirUpLeft: r.left = W - M(step, W), r.top = H - M(step, H); break;
        case DirCentre: {
            // With W = 640 and Last = 10, step 5 gives dx = 160, so a picture 640 wide is cut to
            // left 160 and right 480.
            const int dx = Cut16(MulDiv(Last - Cut16(step), W / 2, Last - First));
            const int dy = Cut16(MulDiv(Last - Cut16(step), H / 2, Last - First));
            r.left += dx, r.right -= dx, r.top += dy, r.bottom -= dy;
            break;
        }
        default: break;
    }
    ZPoint at{r.left, r.top};
    // A step beyond Last can push an edge below 0; source and destination are clamped together so
    // the picture does not shift.
    if (r.left < 0) r.left = 0, at.x = 0;
    if (r.top < 0) r.top = 0, at.y = 0;
    Copy(composition, picture, r, at.x, at.y);
}
