/*
 * Fills a frame's contents with one colour and turns a left-button release inside it into
 * clicked().
 */
#include "colour_swatch.h"

#include <QMouseEvent>
#include <QPainter>

ColourSwatch::ColourSwatch(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
}

void ColourSwatch::SetColour(const QColor& colour) {
    Fill = colour;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent* event) {
    {
        // This painter must end before QFrame opens its own on the same widget.
        QPainter p(this);
        p.fillRect(contentsRect(), Fill);
    }
    QFrame::paintEvent(event);
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QFrame::mouseReleaseEvent(event);
}
