// Painting a skin picture, or its fill colour, into a rectangle of a widget.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;
class QWidget;
class ZIsm;

// Paints `rect` (in the widget's coordinates, right and bottom included) with the picture
// repeated from the rectangle's top-left corner, or, without a picture, fills it with
// `fill`. Nothing happens without a painter.
void PaintFace(QPainter* painter, const QWidget* widget, const QRect& rect, const ZIsm* picture,
               const QColor& fill);

// Presents the picture at zoom 1 into `rect` through a screen buffer made for this one
// painting, its (0, 0) pixel at the rectangle's top-left corner; a wrapped picture repeats
// over the whole rectangle.
void PaintPicture(const ZIsm& picture, const QWidget* widget, const QRect& rect, QPainter& painter);
