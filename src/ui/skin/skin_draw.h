// The skin's drawing of push buttons, group boxes, tabs and track bars. Each draws into
// a painter in the control's own coordinates.
#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QWidget;

namespace skin {

// Texts are cut to the classic window-text buffer: 259 characters.
QString WindowText(const QString& text);

struct PushButtonState {
    bool pressed = false;  // held down with the pointer inside
    bool focused = false;
    bool enabled = true;
};

// The face picture (or fill) over `client`, the text in one line centred both ways, the
// focus dots inset by 4, and the bevel (flipped when pressed).
void DrawPushButton(QPainter& painter, const QWidget* button, const QRect& client, const QString& text,
                    const QFont& font, const PushButtonState& state, const QIcon& icon = {},
                    const QSize& iconSize = {});

// The frame with its title at left + 12; the gap in the frame's top line is the text's
// width, at most the box's width less 24.
void DrawGroupBox(QPainter& painter, const QRect& client, const QString& text, const QFont& font);
// Where DrawGroupBox puts the title: (left + 12, top) to (right - 12, bottom).
QRect GroupBoxTextRect(const QRect& client, const QString& text, const QFont& font);

// One tab: its face over `item` (less its bottom row), white left and top edges, a black
// right edge just past the item, the inner grey edges, and its text centred. Tabs are
// drawn left to right, so the right edge of a tab followed by another is that tab's
// white left edge: `followed` leaves it alone whatever the order of painting.
void DrawTabItem(QPainter& painter, const QWidget* tabs, const QRect& item, const QString& text,
                 const QFont& font, bool selected, bool followed);
// The panel's two-line frame over (left, top)-(right, bottom), its top line at top +
// tabHeight with a gap from left + gapStart to left + gapEnd for the selected tab.
void DrawTabPanel(QPainter& painter, int left, int top, int right, int bottom, int gapStart, int gapEnd,
                  int tabHeight, bool raised);

// The track bar's channel and thumb, bevelled.
void DrawTrackbar(QPainter& painter, const QRect& channel, const QRect& thumb);

}  // namespace skin
