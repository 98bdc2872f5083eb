// The screen a show covers: the one the user chose (1 the first in the system's order),
// else the one under the mouse pointer; and the window's rectangle on it.
#pragma once

#include <QList>
#include <QRect>

class QScreen;

// Screen `number` (1 the first of QGuiApplication::screens()), or none when there is no
// such screen.
QScreen* ScreenByNumber(int number);
// The screen of `number`; when there is none (0, or a screen not plugged in), the one
// under the mouse pointer, else the primary screen.
QScreen* ChooseShowScreen(int number);

// The show window over the screen area `screen`: one pixel past its right and bottom
// edges, as the layout wants, except where one of the `others` lies beside it there: the
// window then stops at the screen's edge rather than show a column or row on the
// neighbour. Logical pixels.
QRect ShowWindowRect(const QRect& screen, const QList<QRect>& others);
// ShowWindowRect of `screen` among the geometries of all the system's screens.
QRect ShowWindowRectAmongScreens(const QRect& screen);
