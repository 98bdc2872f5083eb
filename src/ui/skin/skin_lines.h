// The skin's line drawing, in whole pixels, as the classic dialog look draws it: a line
// runs from the current point up to, but not including, its end point.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

namespace skin {

class LinePen {
  public:
    explicit LinePen(QPainter& painter) : Painter(painter) {}
    void SetColour(const QColor& colour) { Colour = colour; }
    void MoveTo(int x, int y) { X = x, Y = y; }
    // Horizontal and vertical lines only: every line of the skin is one.
    void LineTo(int x, int y);

  private:
    QPainter& Painter;
    QColor Colour;
    int X = 0, Y = 0;
};

// A one-pixel frame inside `r`: top and left edges in `topLeft` (each without its last
// pixel), right and bottom edges in `bottomRight` (whole).
void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight);

// Every even pixel along the four edges of (left, top)-(right, bottom), both included.
void DrawFocusDots(QPainter& painter, int left, int top, int right, int bottom, const QColor& colour);

}  // namespace skin
