// Shared pieces of the skin tests: patterned pictures, grabbing, colour checks.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <memory>

#include "zism.h"

class QWidget;

namespace skin_test {

// A wrapped 24-bit picture whose pixel (x, y) has the colour Pattern(seed, x, y).
std::unique_ptr<ZIsm> PatternPicture(int width, int height, int seed);
QRgb Pattern(int seed, int x, int y);

// The widget's window painted as it appears on the screen, in its own pixels.
QImage Grab(QWidget* window);

// How many pixels of `area` have exactly `colour`.
int CountColour(const QImage& image, const QRect& area, QColor colour);

// Small non-antialiased fonts, so text pixels are exactly the text colour.
void UseCrispFont(QWidget* widget, int pixelSize = 13);

}  // namespace skin_test
