// The pictures of the control bar's buttons, drawn in the 16-colour style of the bar:
// a raised button face (sunken when pressed) with a green glyph, yellow when pressed and
// grey when disabled. Sizes are logical pixels; the pixmap is drawn at the display's
// device pixel ratio so that it stays sharp on scaled displays.
//
//   138 / 142  show bar: right-pointing triangle, normal / pressed       15 x 20
//   143 / 144  hide bar: left-pointing triangle, normal / pressed        15 x 20
//   146 / 147  About: a film reel, normal / pressed                      20 x 18
//   148 / 152 / 153  play triangle: normal, pressed, disabled            30 x 18
//   149 / 150 / 151  pause bars: normal, pressed, disabled               30 x 18
//   154 / 155 / 156  next (double right triangle)                        30 x 18
//   157 / 158 / 159  previous (double left triangle)                     30 x 18
#pragma once

#include <QPixmap>
#include <QSize>

// Bitmap ids of the bar's faces.
enum BarBitmapId {
    BitmapShowBar = 138,
    BitmapShowBarPressed = 142,
    BitmapHideBar = 143,
    BitmapHideBarPressed = 144,
    BitmapAbout = 146,
    BitmapAboutPressed = 147,
    BitmapPlay = 148,
    BitmapPause = 149,
    BitmapPausePressed = 150,
    BitmapPauseDisabled = 151,
    BitmapPlayPressed = 152,
    BitmapPlayDisabled = 153,
    BitmapNext = 154,
    BitmapNextPressed = 155,
    BitmapNextDisabled = 156,
    BitmapPrevious = 157,
    BitmapPreviousPressed = 158,
    BitmapPreviousDisabled = 159,
};

// The logical size of a bitmap; empty for an unknown id.
QSize BarBitmapSize(int id);
// The bitmap drawn for `devicePixelRatio`; a null pixmap for an unknown id.
QPixmap BarBitmap(int id, qreal devicePixelRatio);
