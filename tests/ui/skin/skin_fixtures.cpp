/*
 * Builds pictures whose pixels follow a formula and reads widgets back as images, so that a test
 * can compute the colour it expects at a point. Pattern serves both sides: PatternPicture fills
 * its rows from it, and tests call it again to compare.
 */
#include "skin_fixtures.h"

#include <QFont>
#include <QWidget>
#include <vector>

namespace skin_test {

QRgb Pattern(int seed, int x, int y) {
    return qRgb((37 * x + 11 * seed) % 256, (53 * y + 7 * seed) % 256, (x * y + seed) % 256);
}

std::unique_ptr<ZIsm> PatternPicture(int width, int height, int seed) {
    auto picture = std::make_unique<ZIsm>();
    if (!picture->Create(ZISM_24BIT, width, height, 0, nullptr, 0, 0, kStoreGlobal)) return nullptr;
    std::vector<uint8_t> row(3 * size_t(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = Pattern(seed, x, y);
            // Bytes go blue, green, red, three to a pixel; pixel 2 starts at byte 6.
            row[3 * size_t(x)] = uint8_t(qBlue(c));
            row[3 * size_t(x) + 1] = uint8_t(qGreen(c));
            row[3 * size_t(x) + 2] = uint8_t(qRed(c));
        }
        picture->WriteSpanRGB(0, width - 1, y, row.data());
    }
    picture->EnableWrap(true);
    return picture;
}

QImage Grab(QWidget* window) {
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int CountColour(const QImage& image, const QRect& area, QColor colour) {
    int n = 0;
    // Clipping keeps pixel() inside the image; an area wholly outside it counts 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == colour.rgb();
    return n;
}

void UseCrispFont(QWidget* widget, int pixelSize) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoAntialias);
    widget->setFont(font);
}

}  // namespace skin_test
