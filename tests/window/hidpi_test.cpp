// On a scaled display (device pixel ratio 2, set for this test's run) every rectangle of the
// show is in device pixels and the picture is put on the screen one to one.
#include <QBackingStore>
#include <QtTest>

#include "program_fonts.h"
#include "window/window_fixture.h"

class HiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetProgramFontSubstitutes(); }

    void pictureIsOneToOneInDevicePixels() {
        WindowAlbum album(2, PlainByHand(true), {{"Roma", "1997", "Il Colosseo"}});
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        QCOMPARE(w.devicePixelRatioF(), 2.0);
        ShowCore& core = album.Core();
        const QSize screen = w.screen()->geometry().size() * 2;
        QCOMPARE(core.ClientRect, (ZRect{0, 0, 2 * w.width() + 1, 2 * w.height() + 1}));
        QCOMPARE(w.ScreenHeight(), screen.height());
        QCOMPARE(w.LineHeight(), 24);  // device pixels, whatever the ratio
        // The picture is sized for the screen's device pixels (medium view: two thirds of
        // its height on the longer side, 4:5 on the shorter, made even).
        const int S = screen.height() * 2 / 3;
        QCOMPARE(core.Composition->Height, S * 200 / 300 + (S * 200 / 300) % 2);
        const QImage shot = w.grab().toImage();
        QCOMPARE(shot.size(), w.Frame().size());
        const ZRect& r = core.PictureRect;
        QCOMPARE(FirstDifference(shot, core, QRect(r.left, r.top, r.Width(), r.Height())), QPoint(-1, -1));
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(FirstDifference(w.grab().toImage(), core, QRect(), BarArea(core)), QPoint(-1, -1));
        // The window's backing store, which the frame is copied into straight, holds the
        // same device pixels. (The offscreen platform's screen grab takes logical sizes
        // from its device pixels at a ratio: the store's own image is looked at.)
        QPaintDevice* store = w.backingStore()->paintDevice();
        QVERIFY(store && store->devType() == QInternal::Image);
        const QImage stored = *static_cast<QImage*>(store);
        QCOMPARE(stored.size(), w.Frame().size());
        QCOMPARE(FirstDifference(stored, core, QRect(), BarArea(core)), QPoint(-1, -1));
    }
};

QTEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"
