// The caption font: "Comic Sans MS" (Comic Neue stands in through the program's font
// substitution) at a cell height of 24 device pixels, weight 500.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <string>

constexpr int kCaptionCellHeight = 24;  // ascent + descent, in device pixels

// The font whose ascent + descent is `cellHeight` pixels (the largest that does not
// exceed it when no pixel size gives it exactly).
QFont MakeCaptionFont(int cellHeight = kCaptionCellHeight);

class CaptionFont {
public:
    CaptionFont() : Font(MakeCaptionFont()), Metrics(Font) {}
    int TextWidth(const std::string& utf8) const;
    int LineHeight() const { return Metrics.ascent() + Metrics.descent(); }

    QFont Font;
    QFontMetrics Metrics;
};
