/*
 * Uncovers the picture in four parallel bands, each growing from its own edge to the length M
 * gives for the step, with every pixel copied to its final place.
 */
#include <algorithm>

#include "effect_codes.h"
#include "trans_effect.h"

// Four bands; even bands open from the bottom (or the right), odd ones from the top (or
// the left).
void CTransBlinds::Run(int step, ZIsm* composition, const ZIsm* picture) {
    if (!composition || !picture) return;
    const int W = Cut16(std::max(composition->Width(), picture->Width()));
    const int H = Cut16(std::max(composition->Height, picture->Height));
    for (int i = 0; i < 4; ++i) {
        ZRect band;
        if (Direction == BlindsVertical) {
            // Both edges come from the same formula, so neighbouring bands share a border even
            // when W is not a multiple of 4.
            band.left = MulDiv(i, W, 4), band.right = MulDiv(i + 1, W, 4);
            if (i % 2 == 0) band.top = H - M(step, H), band.bottom = H;
            else band.top = 0, band.bottom = M(step, H);
        } else {
            band.top = MulDiv(i, H, 4), band.bottom = MulDiv(i + 1, H, 4);
            if (i % 2 == 0) band.left = W - M(step, W), band.right = W;
            else band.left = 0, band.right = M(step, W);
        }
        if (band.IsEmpty()) continue;
        Copy(composition, picture, band, band.left, band.top);
    }
}
