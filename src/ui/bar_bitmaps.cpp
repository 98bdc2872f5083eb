/*
 * Draws the control bar's button pictures with QPainter instead of loading image files. A bitmap
 * id is looked up in kEntries, which gives its glyph, its state and its logical size; BarBitmap
 * then paints the face and the glyph over it in logical pixels, while the pixmap's device pixel
 * ratio does the scaling. Nothing is cached: each call with a known id draws a new pixmap. An id
 * that is not in the table gives an empty size or a null pixmap.
 */
#include "bar_bitmaps.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// The 16-colour palette's entries the faces use.
const QColor kFace(0xC0, 0xC0, 0xC0);
const QColor kShadow(0x80, 0x80, 0x80);
const QColor kHighlight(0xFF, 0xFF, 0xFF);
const QColor kDark(0x00, 0x00, 0x00);
const QColor kGreen(0x00, 0xFF, 0x00);
const QColor kGreenEdge(0x00, 0x80, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kYellowEdge(0x80, 0x80, 0x00);

enum class State { Normal, Pressed, Disabled };
enum class Glyph { RightTriangle, LeftTriangle, Reel, Play, Pause, Next, Previous };

struct Entry {
    int Id;
    Glyph Shape;
    State Look;
    int W, H;
};

// All states of one button share a size, because ControlBar sizes a picture button from its normal
// face alone.
constexpr Entry kEntries[] = {
    {138, Glyph::RightTriangle, State::Normal, 15, 20}, {142, Glyph::RightTriangle, State::Pressed, 15, 20},
    {143, Glyph::LeftTriangle, State::Normal, 15, 20},  {144, Glyph::LeftTriangle, State::Pressed, 15, 20},
    {146, Glyph::Reel, State::Normal, 20, 18},          {147, Glyph::Reel, State::Pressed, 20, 18},
    {148, Glyph::Play, State::Normal, 30, 18},          {152, Glyph::Play, State::Pressed, 30, 18},
    {153, Glyph::Play, State::Disabled, 30, 18},        {149, Glyph::Pause, State::Normal, 30, 18},
    {150, Glyph::Pause, State::Pressed, 30, 18},        {151, Glyph::Pause, State::Disabled, 30, 18},
    {154, Glyph::Next, State::Normal, 30, 18},          {155, Glyph::Next, State::Pressed, 30, 18},
    {156, Glyph::Next, State::Disabled, 30, 18},        {157, Glyph::Previous, State::Normal, 30, 18},
    {158, Glyph::Previous, State::Pressed, 30, 18},     {159, Glyph::Previous, State::Disabled, 30, 18},
};

const Entry* Find(int id) {
    for (const Entry& e : kEntries)
        if (e.Id == id) return &e;
    return nullptr;
}

// A raised face: white top-left, black and grey bottom-right; pressed: sunken.
void DrawFace(QPainter& p, int w, int h, bool pressed) {
    p.fillRect(0, 0, w, h, kFace);
    const QColor outerTL = pressed ? kDark : kHighlight, outerBR = pressed ? kHighlight : kDark;
    const QColor innerTL = pressed ? kShadow : kFace, innerBR = pressed ? kFace : kShadow;
    // Two one-pixel rings, outer then inner. The bottom-right strips are filled last in each ring,
    // so they own its top-right and bottom-left corner pixels.
    p.fillRect(0, 0, w, 1, outerTL);
    p.fillRect(0, 0, 1, h, outerTL);
    p.fillRect(0, h - 1, w, 1, outerBR);
    p.fillRect(w - 1, 0, 1, h, outerBR);
    p.fillRect(1, 1, w - 2, 1, innerTL);
    p.fillRect(1, 1, 1, h - 2, innerTL);
    p.fillRect(1, h - 2, w - 2, 1, innerBR);
    p.fillRect(w - 2, 1, 1, h - 2, innerBR);
}

// The upright side is the base and the tip lies halfway down the opposite side; `left` is the
// smaller x either way.
QPolygonF Triangle(double left, double top, double width, double height, bool pointsRight) {
    if (pointsRight)
        return QPolygonF(
            {QPointF(left, top), QPointF(left + width, top + height / 2), QPointF(left, top + height)});
    return QPolygonF(
        {QPointF(left + width, top), QPointF(left, top + height / 2), QPointF(left + width, top + height)});
}

// The glyph's outline path in logical pixels, centred in a w x h face.
QPainterPath GlyphPath(Glyph g, int w, int h) {
    QPainterPath path;
    // In a 15 x 20 face the centre is (7.5, 10), so the right triangle has its base at x 4.5, from
    // y 4 to 16, and its tip at (11, 10).
    const double cx = w / 2.0, cy = h / 2.0;
    switch (g) {
        case Glyph::RightTriangle:
            path.addPolygon(Triangle(cx - 3, cy - 6, 6.5, 12, true));
            break;
        case Glyph::LeftTriangle:
            path.addPolygon(Triangle(cx - 3.5, cy - 6, 6.5, 12, false));
            break;
        case Glyph::Play:
            path.addPolygon(Triangle(cx - 4, cy - 5.5, 9, 11, true));
            break;
        case Glyph::Pause:
            path.addRect(QRectF(cx - 5, cy - 5.5, 4, 11));
            path.addRect(QRectF(cx + 1, cy - 5.5, 4, 11));
            break;
        case Glyph::Next:
            // The first tip touches the second base: in a 30-pixel face the triangles span x 7 to
            // 15 and 15 to 23.
            path.addPolygon(Triangle(cx - 8, cy - 5.5, 8, 11, true));
            path.addPolygon(Triangle(cx, cy - 5.5, 8, 11, true));
            break;
        case Glyph::Previous:
            path.addPolygon(Triangle(cx - 8, cy - 5.5, 8, 11, false));
            path.addPolygon(Triangle(cx, cy - 5.5, 8, 11, false));
            break;
        case Glyph::Reel:
            break;  // drawn by DrawReel
    }
    return path;
}

// A film reel: a green disc (yellow when pressed) with five holes round a hub, and the
// dark film leaving it towards the bottom right.
void DrawReel(QPainter& p, int w, int h, bool pressed) {
    const double shift = pressed ? 1 : 0;
    const QPointF c(w / 2.0 - 2 + shift, h / 2.0 - 1 + shift);
    const double r = 6.5;
    p.setPen(Qt::NoPen);
    p.setBrush(kDark);
    // The film is drawn before the disc, which covers its start. Its right end stays at w - 3 even
    // when the reel is shifted.
    p.drawRect(QRectF(c.x(), c.y() + r - 2.5, w - 3 - c.x(), 3.5));
    p.setBrush(kFace);
    // Perforations every 2.5 pixels: at w = 20, unpressed, they start at x 10, 12.5 and 15.
    for (double x = c.x() + 2; x < w - 3.5; x += 2.5)
        p.drawRect(QRectF(x, c.y() + r - 2, 1, 1));
    p.setPen(QPen(pressed ? kYellowEdge : kGreenEdge, 1.0));
    p.setBrush(pressed ? kYellow : kGreen);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(kDark, 0.8));
    p.setBrush(kFace);
    for (int i = 0; i < 5; ++i) {
        // The first hole is at the top, since y grows downwards, and the others follow at steps of
        // 72 degrees. With centres 3.6 from the middle and a radius of 1.4 they reach from 2.2 to
        // 5, clear of the hub and the rim.
        const double a = -M_PI / 2 + i * 2 * M_PI / 5;
        p.drawEllipse(QPointF(c.x() + 3.6 * std::cos(a), c.y() + 3.6 * std::sin(a)), 1.4, 1.4);
    }
    p.setBrush(kDark);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 1.0, 1.0);
}

void DrawGlyph(QPainter& p, const Entry& e) {
    const bool pressed = e.Look == State::Pressed;
    if (e.Shape == Glyph::Reel) {
        DrawReel(p, e.W, e.H, pressed);
        return;
    }
    QPainterPath path = GlyphPath(e.Shape, e.W, e.H);
    // The glyph moves with the sunken face; DrawReel makes the same shift itself.
    if (pressed) path.translate(1, 1);
    path.setFillRule(Qt::WindingFill);
    if (e.Look == State::Disabled) {
        // Embossed grey: a white copy one pixel down and right under the grey glyph.
        p.setPen(Qt::NoPen);
        p.setBrush(kHighlight);
        p.drawPath(path.translated(1, 1));
        p.setBrush(kShadow);
        p.drawPath(path);
        return;
    }
    p.setPen(QPen(pressed ? kYellowEdge : kGreenEdge, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(pressed ? kYellow : kGreen);
    p.drawPath(path);
}

}  // namespace

QSize BarBitmapSize(int id) {
    const Entry* e = Find(id);
    return e ? QSize(e->W, e->H) : QSize();
}

QPixmap BarBitmap(int id, qreal devicePixelRatio) {
    const Entry* e = Find(id);
    if (!e) return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounded to whole device pixels: 15 x 20 at 1.5 becomes 23 x 30. The fill below also colours
    // what the 22.5-pixel face leaves of the last column.
    QPixmap pixmap(QSize(qRound(e->W * ratio), qRound(e->H * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(kFace);
    QPainter p(&pixmap);
    DrawFace(p, e->W, e->H, e->Look == State::Pressed);
    // Smooth edges only where there are more device pixels than logical ones; at 1x the
    // glyphs keep the hard edges of a 16-colour bitmap.
    p.setRenderHint(QPainter::Antialiasing, ratio > 1.0);
    // Only after the face, whose filled strips need whole coordinates: the half pixel puts the
    // glyph's one-pixel outlines on pixel centres.
    p.translate(0.5, 0.5);
    DrawGlyph(p, *e);
    return pixmap;
}
