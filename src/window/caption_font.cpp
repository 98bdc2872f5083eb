#include "caption_font.h"

#include <QString>
#include <algorithm>
#include <map>

QFont MakeCaptionFont(int cellHeight) {
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setWeight(QFont::Medium);  // 500
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // The first pixel size whose ascent + descent reaches the cell height, found from a
    // guess at the font's proportions: each size asked for loads a font engine (a font
    // match of its own, some milliseconds at the start), and the cell height only grows
    // with the pixel size.
    const int largest = 4 * cellHeight;
    std::map<int, int> heights;
    auto height = [&](int pixels) {
        const auto known = heights.find(pixels);
        if (known != heights.end()) return known->second;
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        return heights[pixels] = metrics.ascent() + metrics.descent();
    };
    int pixels = std::clamp(cellHeight * cellHeight / std::max(height(cellHeight), 1), 1, largest);
    if (height(pixels) >= cellHeight) {
        while (pixels > 1 && height(pixels - 1) >= cellHeight) --pixels;
    } else {
        while (pixels < largest && height(pixels) < cellHeight) ++pixels;
    }
    // That size when it fits exactly, else the one below it (1 at least; the largest when
    // none reaches the cell).
    const int best = height(pixels) == cellHeight || height(pixels) < cellHeight ? pixels : std::max(pixels - 1, 1);
    font.setPixelSize(best);
    return font;
}

int CaptionFont::TextWidth(const std::string& utf8) const {
    return Metrics.horizontalAdvance(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}
