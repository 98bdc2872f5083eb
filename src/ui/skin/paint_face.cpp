/*
 * Paints a face either as a plain fill or as a picture presented through a ZScrbase. PaintFace
 * makes the choice; PaintPicture wraps the painter in a PainterScreen, sets up a buffer on it and
 * has the buffer present the picture. PutBand is the way back: it turns a band of pixels into a
 * QImage and draws it with the painter. The buffer counts in device pixels and the painter in its
 * own units, so DevicePixels converts on the way in and PutBand on the way out.
 */
#include "paint_face.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "picture_files.h"
#include "zscrbase.h"

namespace {
// A rectangle in the painter's units as device pixels: the pictures are presented one to
// one in device pixels whatever the screen's pixel ratio.
QRect DevicePixels(const QRect& r, qreal ratio) {
    if (ratio == 1.0) return r;
    // The edges are rounded, not the size, so neighbours still meet: at ratio 1.5 a one-unit
    // rectangle at 0 covers pixels 0 and 1, and the next one, at 1, covers pixel 2.
    const int left = qRound(r.left() * ratio), top = qRound(r.top() * ratio);
    return QRect(left, top, qRound((r.left() + r.width()) * ratio) - left,
                 qRound((r.top() + r.height()) * ratio) - top);
}

// The widget as a screen buffer's window: bands go through the painter, which is in the
// widget's coordinates; the buffer works in device pixels.
class PainterScreen final : public ZScreenTarget {
  public:
    PainterScreen(QPainter& painter, const QWidget* widget) : Painter(painter) {
        QPaintDevice* device = painter.device();
        Ratio = device ? device->devicePixelRatioF() : 1.0;
        Depth = widget ? widget->depth() : 32;
        const QRect logical =
            widget   ? widget->rect()
            : device ? QRect(0, 0, qRound(device->width() / Ratio), qRound(device->height() / Ratio))
                     : QRect();
        Client = DevicePixels(logical, Ratio);
        const QScreen* screen =
            widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
        // The buffer's rows are sized by the screen's width; a widget may reach past it.
        Width = std::max(screen ? qRound(screen->geometry().width() * Ratio) : 0, Client.width());
    }
    qreal PixelRatio() const { return Ratio; }
    int DisplayDepth() const override { return Depth; }
    int ScreenWidth() const override { return Width; }
    ZRect ClientRect() const override {
        // QRect's right and bottom name the last pixel, ZRect's the one past it.
        return {Client.left(), Client.top(), Client.right() + 1, Client.bottom() + 1};
    }
    bool PutBand(const BITMAPINFOHEADER& header, const uint8_t* band, int x, int y,
                 const ZLogPalette* palette) override;

  private:
    QPainter& Painter;
    QRect Client;
    qreal Ratio = 1.0;
    int Depth = 32;
    int Width = 0;
};

// The colour behind a band's 16-bit index table entry.
QRgb TableColour(const uint16_t* table, int i, const ZLogPalette* palette) {
    if (!palette || table[i] >= palette->Entries.size()) return qRgb(0, 0, 0);
    const ZPaletteEntry& e = palette->Entries[table[i]];
    return qRgb(e.Red, e.Green, e.Blue);
}

}  // namespace

bool PainterScreen::PutBand(const BITMAPINFOHEADER& header, const uint8_t* band, int x, int y,
                            const ZLogPalette* palette) {
    const int width = header.biWidth, height = header.biHeight, bits = header.biBitCount;
    if (width <= 0 || height <= 0) return true;
    // The band holds the header, then biClrUsed 16-bit palette indexes, then the rows of pixels.
    const auto* table = reinterpret_cast<const uint16_t*>(band + header.biSize);
    const uint8_t* rows = band + header.biSize + size_t(header.biClrUsed) * 2;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, which gives
    // 16 bytes, not 15.
    const qsizetype stride = ((qsizetype(width) * bits + 31) / 32) * 4;
    QImage image;
    switch (bits) {
        case 32:
            // The 32, 24 and 16 bit images use the band's own memory without a copy, so the band
            // must stay valid until the drawing below is done.
            image = QImage(rows, width, height, stride, QImage::Format_RGB32);
            break;
        case 24:
            image = QImage(rows, width, height, stride, QImage::Format_BGR888);
            break;
        case 16:
            image = QImage(rows, width, height, stride, QImage::Format_RGB555);
            break;
        case 8:
        case 4:
        case 1: {
            image = QImage(width, height, QImage::Format_Indexed8);
            QList<QRgb> colours(1 << bits);
            for (int i = 0; i < colours.size(); ++i)
                colours[i] = TableColour(table, i, palette);
            image.setColorTable(colours);
            // Indexed rows are unpacked to one byte per pixel, the leftmost pixel coming from the
            // highest bits: at 4 bits the byte 0xA3 gives indexes 10 and 3.
            for (int r = 0; r < height; ++r) {
                const uint8_t* in = rows + r * stride;
                uint8_t* out = image.scanLine(r);
                for (int i = 0; i < width; ++i)
                    out[i] = bits == 8   ? in[i]
                             : bits == 4 ? (in[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F
                                         : (in[i / 8] >> (7 - i % 8)) & 1;
            }
            break;
        }
        default:
            return false;
    }
    // The band is stored bottom row first.
    QImage rowsDown = image.mirrored(false, true);
    if (Ratio == 1.0) {
        Painter.drawImage(QPoint(x, y), rowsDown);
    } else {
        // With the ratio set, the image takes width / Ratio units: at ratio 2 a band 100 pixels
        // wide at x 40 is drawn 50 units wide at 20, still pixel for pixel.
        rowsDown.setDevicePixelRatio(Ratio);
        Painter.drawImage(QPointF(x / Ratio, y / Ratio), rowsDown);
    }
    return true;
}

void PaintPicture(const ZIsm& picture, const QWidget* widget, const QRect& rect, QPainter& painter) {
    PainterScreen screen(painter, widget);
    ZScrbase buffer;
    if (!buffer.Init(screen, ExecutableFolder() + "Palette.map")) return;
    const QRect d = DevicePixels(rect, screen.PixelRatio());
    buffer.Present(picture, ZPoint{0, 0}, ZRect{d.left(), d.top(), d.right() + 1, d.bottom() + 1});
}

void PaintFace(QPainter* painter, const QWidget* widget, const QRect& rect, const ZIsm* picture,
               const QColor& fill) {
    if (!painter || rect.isEmpty()) return;
    if (picture && picture->HasPicture())
        PaintPicture(*picture, widget, rect, *painter);
    else
        painter->fillRect(rect, fill);
}
