/*
 * Builds the skin's lines, frames and focus dots from one-pixel-thick fillRect calls, so the
 * painter's own pen and its width play no part.
 */
#include "skin_lines.h"

#include <algorithm>

namespace skin {

void LinePen::LineTo(int x, int y) {
    // The start pixel is painted and the end pixel left out in both directions: 2 to 5 paints 2, 3
    // and 4, while 5 to 2 paints 5, 4 and 3. A slanting line paints nothing but still moves the
    // current point.
    if (y == Y && x != X) {
        const int from = x > X ? X : x + 1, to = x > X ? x - 1 : X;
        Painter.fillRect(QRect(from, y, to - from + 1, 1), Colour);
    } else if (x == X && y != Y) {
        const int from = y > Y ? Y : y + 1, to = y > Y ? y - 1 : Y;
        Painter.fillRect(QRect(x, from, 1, to - from + 1), Colour);
    }
    X = x, Y = y;
}

void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    if (r.width() <= 0 || r.height() <= 0) return;
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

void DrawFocusDots(QPainter& painter, int left, int top, int right, int bottom, const QColor& colour) {
    // An odd start moves on by one: with left at 5 the dots begin at 6.
    for (int x = left + (left & 1); x <= right; x += 2) {
        painter.fillRect(QRect(x, top, 1, 1), colour);
        painter.fillRect(QRect(x, bottom, 1, 1), colour);
    }
    for (int y = top + (top & 1); y <= bottom; y += 2) {
        painter.fillRect(QRect(left, y, 1, 1), colour);
        painter.fillRect(QRect(right, y, 1, 1), colour);
    }
}

}  // namespace skin
