// The frame's passes run in bands across the cores: the composition's conversion, the
// tiling, the fills and the copy to the backing store draw the same pixels however the
// rows are split, and the copy draws what a painter would.
#include <QPainter>
#include <QtTest>
#include <memory>
#include <random>

#include "frame_painter.h"
#include "parallel_rows.h"

namespace {
// How the rows are split: threads (0: one per core) and bands forced on every call (0: as
// the work asks). Forced bands put boundaries on any row, also on one core.
struct Split {
    int Threads, Bands;
};
const Split kSplits[] = {{0, 0}, {0, 2}, {0, 3}, {0, 7}, {1, 4}, {0, 1000}};
const Split kSerial{1, 0};

struct SplitScope {
    explicit SplitScope(const Split& s) {
        LimitParallelThreads(s.Threads);
        ForceParallelBands(s.Bands);
    }
    ~SplitScope() {
        LimitParallelThreads(0);
        ForceParallelBands(0);
    }
};

// A picture of `type` with random pixels.
std::unique_ptr<ZIsm> RandomPicture(int type, int width, int height, uint32_t seed) {
    auto picture = std::make_unique<ZIsm>();
    if (!picture->Create(type, width, height, 0, nullptr, 0, 0, kStoreAny)) return nullptr;
    std::mt19937 random(seed);
    for (int64_t i = picture->BitsOffset; i < picture->DataBlock->Size; ++i) picture->DataBlock->Data[i] = uint8_t(random());
    return picture;
}

// A frame of random opaque pixels, so that every pixel left alone is seen to be.
QImage RandomFrame(int width, int height, uint32_t seed) {
    QImage frame = MakeFrame(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = random() | 0xFF000000u;
    }
    return frame;
}

// A picture at (Left, Top) of a frame: one row, two, a few bands' worth, odd widths, a
// picture narrower than the frame, one larger than it.
struct Shape {
    int PictureWidth, PictureHeight, FrameWidth, FrameHeight, Left, Top;
};
const Shape kShapes[] = {
    {1, 1, 5, 4, 2, 1},       {7, 1, 9, 3, 1, 1},    {7, 2, 7, 2, 0, 0},     {33, 17, 33, 17, 0, 0},
    {61, 65, 80, 70, 9, 2},   {40, 30, 101, 61, 30, 15}, {120, 80, 101, 61, -10, -5}, {2001, 3, 2001, 5, 0, 1},
};

// The whole frame, a part, and two parts with rows in common.
std::vector<QRegion> Regions(const QSize& frame) {
    const int w = frame.width(), h = frame.height();
    QRegion two(QRect(0, 0, (w + 1) / 2, (h + 1) / 2));
    two += QRect(w / 3, h / 3, w - w / 3, h - h / 3);
    return {QRegion(0, 0, w, h), QRegion(1, 1, std::max(w - 2, 1), std::max(h - 2, 1)), two};
}

QString Describe(const Shape& s, int region, const Split& split) {
    return QStringLiteral("picture %1x%2 at %3,%4 of %5x%6, region %7, threads %8, bands %9")
        .arg(s.PictureWidth).arg(s.PictureHeight).arg(s.Left).arg(s.Top).arg(s.FrameWidth).arg(s.FrameHeight)
        .arg(region).arg(split.Threads).arg(split.Bands);
}

// Runs `draw` on a fresh copy of `start` with the rows split as `split` says.
template <typename Draw>
QImage DrawnWith(const Split& split, const QImage& start, Draw draw) {
    QImage frame = start.copy();
    const SplitScope scope(split);
    draw(frame);
    return frame;
}
}  // namespace

class FrameBandsTest : public QObject {
    Q_OBJECT

private slots:
    // A new frame is black in every pixel, as fill(Qt::black) makes it, however it is split.
    void aNewFrameIsBlackInAnyBands() {
        for (const Split& split : kSplits) {
            const SplitScope scope(split);
            for (const QSize size : {QSize(1, 1), QSize(7, 3), QSize(1921, 1081)}) {
                QImage expected(size, QImage::Format_RGB32);
                expected.fill(Qt::black);
                const QImage frame = MakeFrame(size.width(), size.height());
                QCOMPARE(frame.format(), QImage::Format_RGB32);
                QCOMPARE(frame, expected);
            }
        }
    }

    void compositionIsConvertedAlikeInAnyBands() {
        for (int type : {int(ZISM_24BIT), int(ZISM_8BIT_GREY), int(ZISM_4BIT_COLOUR), int(ZISM_1BIT)})
            for (const Shape& s : kShapes) {
                auto picture = RandomPicture(type, s.PictureWidth, s.PictureHeight, 7);
                QVERIFY(picture);
                const QImage start = RandomFrame(s.FrameWidth, s.FrameHeight, 8);
                const ZRect at{s.Left, s.Top, s.Left + s.PictureWidth, s.Top + s.PictureHeight};
                const std::vector<QRegion> regions = Regions(start.size());
                for (size_t r = 0; r < regions.size(); ++r) {
                    auto draw = [&](QImage& frame) { DrawPictureInto(frame, regions[r], *picture, at); };
                    const QImage serial = DrawnWith(kSerial, start, draw);
                    if (r == 0) QVERIFY(serial != start);
                    for (const Split& split : kSplits)
                        QVERIFY2(DrawnWith(split, start, draw) == serial, qPrintable(Describe(s, int(r), split)));
                }
            }
    }

    void tilesAndFillsAreDrawnAlikeInAnyBands() {
        for (int type : {int(ZISM_24BIT), int(ZISM_4BIT_COLOUR)})
            for (const Shape& s : kShapes) {
                auto tile = RandomPicture(type, 13, 5, 9);
                QVERIFY(tile);
                tile->WrapOn = true;
                const QImage start = RandomFrame(s.FrameWidth, s.FrameHeight, 10);
                const ZRect rect{s.Left, s.Top, s.Left + s.PictureWidth, s.Top + s.PictureHeight};
                const std::vector<QRegion> regions = Regions(start.size());
                for (size_t r = 0; r < regions.size(); ++r) {
                    auto tiles = [&](QImage& frame) { TilePictureInto(frame, regions[r], *tile, rect); };
                    auto fills = [&](QImage& frame) { FillInto(frame, regions[r], rect, 0x00336699); };
                    const QImage tiled = DrawnWith(kSerial, start, tiles), filled = DrawnWith(kSerial, start, fills);
                    for (const Split& split : kSplits) {
                        QVERIFY2(DrawnWith(split, start, tiles) == tiled, qPrintable(Describe(s, int(r), split)));
                        QVERIFY2(DrawnWith(split, start, fills) == filled, qPrintable(Describe(s, int(r), split)));
                    }
                }
            }
    }

    void copyToTheBackingStoreIsThePaintersInAnyBands() {
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32})
            for (const Shape& s : kShapes) {
                const QImage frame = RandomFrame(s.FrameWidth, s.FrameHeight, 11);
                const QImage start = RandomFrame(s.FrameWidth, s.FrameHeight, 12).convertToFormat(format);
                const std::vector<QRegion> regions = Regions(frame.size());
                for (size_t r = 0; r < regions.size(); ++r) {
                    QImage painted = start.copy();
                    {
                        QPainter painter(&painted);
                        painter.setCompositionMode(QPainter::CompositionMode_Source);
                        for (const QRect& rect : regions[r]) painter.drawImage(rect.topLeft(), frame, rect);
                    }
                    for (const Split& split : kSplits) {
                        QImage target = start.copy();
                        const SplitScope scope(split);
                        QVERIFY(CopyFrameInto(target, frame, regions[r]));
                        QVERIFY2(target == painted, qPrintable(Describe(s, int(r), split)));
                    }
                }
            }
    }

    void copyRefusesTargetsOfOtherPixelsOrSharedOnes() {
        const QImage frame = RandomFrame(20, 10, 13);
        QImage narrow = RandomFrame(20, 10, 14).convertToFormat(QImage::Format_RGB16);
        const QImage narrowBefore = narrow.copy();
        QVERIFY(!CopyFrameInto(narrow, frame, QRegion(frame.rect())));
        QCOMPARE(narrow, narrowBefore);
        QImage target = RandomFrame(20, 10, 15);
        const QImage held = target;  // shares the pixels: writing them would change it too
        const QImage heldBefore = held.copy();
        QVERIFY(!CopyFrameInto(target, frame, QRegion(frame.rect())));
        QCOMPARE(held, heldBefore);
        QCOMPARE(target, heldBefore);
    }
};

QTEST_MAIN(FrameBandsTest)
#include "frame_bands_test.moc"
