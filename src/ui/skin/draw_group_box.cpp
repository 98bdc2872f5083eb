/*
 * Draws a group box as an etched frame with its title set into the top edge. The frame is two open
 * outlines, a light one and a dark one shifted by a pixel, and both leave a gap as wide as the
 * measured title. GroupBoxTextRect measures the title the same way.
 */
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "skin_colours.h"
#include "skin_draw.h"
#include "skin_lines.h"

namespace skin {

namespace {
// The box as the classic frame sees it: right and bottom are its last column and row.
struct Box {
    int left, top, right, bottom;
};
Box BoxOf(const QRect& client) {
    return {client.left(), client.top(), client.right(), client.bottom()};
}
}  // namespace

// The title as shown: "&&" is an ampersand, a single '&' marks the mnemonic.
static QString ShownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps what follows: "&Open" gives "Open" and "A && B" gives "A &
        // B". A lone '&' at the end stays.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

QRect GroupBoxTextRect(const QRect& client, const QString& text, const QFont& font) {
    const Box b = BoxOf(client);
    const QFontMetrics metrics(font);
    // The title may use the width less 12 pixels on each side; in a box narrower than that the
    // result is negative, hence the max with 0 below.
    const int w = std::min(metrics.horizontalAdvance(ShownText(WindowText(text))), b.right - b.left - 24);
    return QRect(b.left + 12, b.top, std::max(w, 0), metrics.height());
}

void DrawGroupBox(QPainter& painter, const QRect& client, const QString& text, const QFont& font) {
    const Box b = BoxOf(client);
    const QString title = WindowText(text);
    painter.save();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(kDialogText);
    painter.drawText(QRect(QPoint(b.left + 12, b.top), QPoint(b.right - 12 - 1, b.bottom)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, title);
    const int w = std::min(metrics.horizontalAdvance(ShownText(title)), b.right - b.left - 24);
    // Half the text height puts the top edge through the middle of the title.
    const int h = metrics.height() / 2;

    LinePen pen(painter);
    pen.SetColour(kBevelLight);
    pen.MoveTo(b.left + 12, b.top + h + 1);
    pen.LineTo(b.left + 1, b.top + h + 1);
    pen.LineTo(b.left + 1, b.bottom);
    pen.LineTo(b.right, b.bottom);
    pen.LineTo(b.right, b.top + h + 1);
    // Stops two pixels after the title: with left 0 and w 50 the title ends at 62 and the line at
    // 64.
    pen.LineTo(b.left + w + 14, b.top + h + 1);

    // Drawn second so that dark wins where the outlines cross, as near the bottom left corner.
    pen.SetColour(kBevelDark);
    pen.MoveTo(b.left + 12, b.top + h);
    pen.LineTo(b.left, b.top + h);
    pen.LineTo(b.left, b.bottom - 1);
    pen.LineTo(b.right - 1, b.bottom - 1);
    pen.LineTo(b.right - 1, b.top + h);
    pen.LineTo(b.left + w + 14, b.top + h);
    painter.restore();
}

}  // namespace skin
