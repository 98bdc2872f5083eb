/*
 * Draws one step of a transition in up to two runs of the effect: first with Copy only noting its
 * rectangles, to be drawn row by row, and, where that does not serve, directly onto a freshly
 * filled background.
 */
#include "trans_effect.h"

#include "row_access.h"

void CTransEffect::Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) {
    if (!composition) return;
    if (OnlyCopies() && picture && PlainTrueColour(composition) && PlainTrueColour(picture)) {
        std::vector<PictureCopy> copies;
        Noting = &copies;
        Run(step, composition, picture);
        Noting = nullptr;
        if (DrawCopiesByRows(*composition, *picture, copies, background)) return;
    }
    composition->Fill(background, 0);
    Run(step, composition, picture);
}

void CTransEffect::Copy(ZIsm* composition, const ZIsm* picture, ZRect r, int x, int y) {
    if (Noting) {
        Noting->push_back({r, ZPoint{x, y}});
        return;
    }
    const ZPoint at{x, y};
    composition->CopyRect(picture, &at, &r);
}
