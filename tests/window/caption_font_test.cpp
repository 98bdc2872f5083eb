// The caption font's pixel size: found from a guess at the font's proportions, it is the
// one the plain search from 1 pixel up finds (the first size whose ascent + descent is the
// cell height, else the last below it), for every cell height.
#include <QtTest>

#include "caption_font.h"
#include "program_fonts.h"

namespace {
int SearchedFromOnePixel(int cellHeight) {
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setWeight(QFont::Medium);
    int best = 1;
    for (int pixels = 1; pixels <= 4 * cellHeight; ++pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const int height = metrics.ascent() + metrics.descent();
        if (height > cellHeight) break;
        best = pixels;
        if (height == cellHeight) break;
    }
    return best;
}
}  // namespace

class CaptionFontTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetProgramFontSubstitutes(); }

    void theSizeOfThePlainSearch_data() {
        QTest::addColumn<int>("cellHeight");
        for (int cell : {1, 2, 5, 8, 11, 12, 17, 24, 25, 31, 36, 48, 72, 96})
            QTest::newRow(qPrintable(QString::number(cell))) << cell;
    }

    void theSizeOfThePlainSearch() {
        QFETCH(int, cellHeight);
        const QFont font = MakeCaptionFont(cellHeight);
        QCOMPARE(font.pixelSize(), SearchedFromOnePixel(cellHeight));
        QCOMPARE(font.weight(), QFont::Medium);
    }
};

QTEST_MAIN(CaptionFontTest)
#include "caption_font_test.moc"
