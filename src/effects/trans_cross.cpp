#include <algorithm>

#include "quadrants.h"
#include "row_access.h"
#include "trans_effect.h"

// A horizontal and a vertical band, in place, widening from the middle row and column.
void CTransCross::Run(int step, ZIsm* composition, const ZIsm* picture) {
    if (!composition || !picture) return;
    const Quadrants q(*composition);
    const int my = M(step, q.hh), mx = M(step, q.hw);
    Copy(composition, picture, ZRect{0, q.hh - my, q.W, q.hh + my}, 0, q.hh - my);
    Copy(composition, picture, ZRect{q.hw - mx, 0, q.hw + mx, q.H}, q.hw - mx, 0);
}

// The same pixels row by row: a row inside the horizontal band is the picture's row,
// any other row the background with the vertical band's pixels.
void CTransCross::Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) {
    if (!PlainTrueColour(composition) || !PlainTrueColour(picture) || composition->Width() != picture->Width() ||
        composition->Height != picture->Height)
        return CTransEffect::Draw(step, composition, picture, background);
    const Quadrants q(*composition);
    const int my = M(step, q.hh), mx = M(step, q.hw);
    const int x0 = std::max(0, q.hw - mx), x1 = std::min(q.W, q.hw + mx);
    const std::vector<uint8_t> fill = BackgroundRow(*composition, background);
    ForEachStoredRowInBands(*composition, [&](int y) {
        uint8_t* row = RowAt(*composition, y);
        const uint8_t* from = RowAt(*picture, y);
        if (y >= q.hh - my && y < q.hh + my && y < q.H) {
            std::memcpy(row, fill.data(), fill.size());  // the padding as the fill leaves it
            CopyPixelsOfRow(row, from, 0, q.W);
        } else {
            std::memcpy(row, fill.data(), fill.size());
            CopyPixelsOfRow(row, from, x0, x1);
        }
    });
}
