#include "caption_font.h"

#include <QString>

QFont MakeCaptionFont(int cellHeight) {
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setWeight(QFont::Medium);  // 500
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    int best = 1;
    for (int pixels = 1; pixels <= 4 * cellHeight; ++pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const int height = metrics.ascent() + metrics.descent();
        if (height > cellHeight) break;
        best = pixels;
        if (height == cellHeight) break;
    }
    font.setPixelSize(best);
    return font;
}

int CaptionFont::TextWidth(const std::string& utf8) const {
    return Metrics.horizontalAdvance(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}
