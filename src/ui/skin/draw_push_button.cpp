/*
 * Paints a push button in layers: the face, then the label with or without an icon, the focus dots
 * and last the bevelled edge. The state picks the face, the text colour and the direction of the
 * bevel. WindowText, which limits the label's length, serves the group box titles too.
 */
#include <QPainter>
#include <QWidget>

#include "paint_face.h"
#include "skin_colours.h"
#include "skin_draw.h"
#include "skin_lines.h"
#include "zhook_dlg.h"

namespace skin {

// Shorter text comes back whole. Measure and draw the same shortened text, or the widths will not
// match.
QString WindowText(const QString& text) {
    return text.left(259);
}

void DrawPushButton(QPainter& painter, const QWidget* button, const QRect& client, const QString& text,
                    const QFont& font, const PushButtonState& state, const QIcon& icon,
                    const QSize& iconSize) {
    painter.save();
    if (state.pressed)
        PaintFace(&painter, button, client, PressedPicture(), kPressedFaceFill);
    else
        PaintFace(&painter, button, client, ButtonPicture(), kButtonFaceFill);

    // Disabled takes precedence over pressed for the text, though the face and edge still follow
    // pressed.
    const QColor colour = !state.enabled ? kDisabledText : state.pressed ? kPressedButtonText : kButtonText;
    painter.setFont(font);
    painter.setPen(colour);
    const QString label = WindowText(text);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (icon.isNull() || iconSize.isEmpty()) {
        painter.drawText(client, flags, label);
    } else {
        // Icon and text side by side, centred together.
        const QPixmap pixmap = icon.pixmap(iconSize, state.enabled ? QIcon::Normal : QIcon::Disabled);
        // No gap without a label, so that an icon alone sits exactly in the middle.
        const int gap = label.isEmpty() ? 0 : 4;
        const int textWidth =
            label.isEmpty() ? 0 : painter.fontMetrics().size(Qt::TextShowMnemonic, label).width();
        // In a button 100 wide at left 0, a 16 pixel icon and 40 pixels of text make 60: the icon
        // starts at 20 and the text at 40.
        const int width = iconSize.width() + gap + textWidth;
        const int x = client.left() + (client.width() - width) / 2;
        painter.drawPixmap(QPoint(x, client.top() + (client.height() - iconSize.height()) / 2), pixmap);
        if (!label.isEmpty())
            painter.drawText(QRect(x + iconSize.width() + gap, client.top(), textWidth, client.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                             label);
    }

    if (state.focused) {
        const QRect dots = client.adjusted(4, 4, -4, -4);
        // The inset rectangle's right and bottom as the classic exclusive edges.
        DrawFocusDots(painter, dots.left(), dots.top(), dots.right() + 1, dots.bottom() + 1, kButtonText);
    }
    // Swapping the two colours makes the button look sunken. The edge comes last so that neither
    // face nor label covers it.
    if (state.pressed)
        Draw3dRect(painter, client, kBevelDark, kBevelLight);
    else
        Draw3dRect(painter, client, kBevelLight, kBevelDark);
    painter.restore();
}

}  // namespace skin
