/*
 * Draws the tabs of a tab control and the frame of the panel beneath them, using one-pixel lines
 * from LinePen. DrawTabItem lays down the face, two bevel lines and the text, and stops one row
 * short of the item's bottom. DrawTabPanel draws its top line tabHeight below the top and leaves a
 * gap in it, so that the selected tab opens into the panel.
 */
#include <QPainter>

#include "paint_face.h"
#include "skin_colours.h"
#include "skin_draw.h"
#include "skin_lines.h"
#include "zhook_dlg.h"

namespace skin {

void DrawTabItem(QPainter& painter, const QWidget* tabs, const QRect& item, const QString& text,
                 const QFont& font, bool selected, bool followed) {
    // The classic edges: left and top as given, right and bottom one past the last pixel;
    // the bottom raised by 1 leaves the item's last row to the panel's top line.
    const int left = item.left(), top = item.top(), right = item.right() + 1, bottom = item.bottom();
    if (right <= left || bottom <= top) return;
    painter.save();
    // The black right edge lies in column `right`, just outside the item. For an item 50 wide at 0
    // that is column 50: the clip takes it in for a last tab and cuts it off for a followed one.
    painter.setClipRect(QRect(left, top, right - left + (followed ? 0 : 1), bottom - top), Qt::IntersectClip);
    PaintFace(&painter, tabs, QRect(left, top, right - left, bottom - top), BackgroundPicture(),
              kBackgroundFill);

    LinePen pen(painter);
    pen.SetColour(kBevelLight);
    pen.MoveTo(left, bottom);
    pen.LineTo(left, top);
    pen.LineTo(right, top);
    pen.SetColour(kBlack);
    pen.LineTo(right, bottom);

    pen.SetColour(kEdgeLightGrey);
    pen.MoveTo(left + 1, bottom - 1);
    pen.LineTo(left + 1, top + 1);
    pen.LineTo(right - 1, top + 1);
    pen.SetColour(kBevelDark);
    pen.LineTo(right - 1, bottom - 1);

    painter.setFont(font);
    painter.setPen(selected ? kPressedButtonText : kDialogText);
    painter.drawText(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2),
                     Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, WindowText(text));
    painter.restore();
}

void DrawTabPanel(QPainter& painter, int left, int top, int right, int bottom, int gapStart, int gapEnd,
                  int tabHeight, bool raised) {
    LinePen pen(painter);
    for (int ring = 0; ring < 2; ++ring) {
        const QColor light = ring == 0 ? kBevelLight : kEdgeLightGrey;
        const QColor dark = ring == 0 ? kBlack : kBevelDark;
        const int y = top + tabHeight;
        pen.SetColour(raised ? light : dark);
        pen.MoveTo(right, y);
        pen.LineTo(left + gapEnd, y);
        pen.MoveTo(left + gapStart, y);
        pen.LineTo(left, y);
        pen.LineTo(left, bottom);
        pen.SetColour(raised ? dark : light);
        // The top line has already painted the corner (right, y); starting there again gives that
        // pixel the right edge's colour.
        pen.MoveTo(right, y);
        pen.LineTo(right, bottom);
        pen.LineTo(left, bottom);
        ++left, ++top, --right, --bottom;
    }
}

}  // namespace skin
