// Two screens side by side (Qt's offscreen platform with the screens of two_screens.json:
// "DP-1" 1024 x 768 at the origin, "DP-2" 800 x 600 to its right; the platform lists its
// screens by name): the show, its bar, its sheet and its message boxes on the screen
// chosen, one to one; the window stops at the edge a neighbour lies beside; the show moves
// when its screen goes.
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "control_bar.h"
#include "program_fonts.h"
#include "settings_pages.h"
#include "show_screens.h"
#include "window/window_fixture.h"

namespace {
// Runs `look` on the modal dialog that the next call opens, then closes it as cancelled.
void OnNextDialog(std::function<void(QWidget*)> look) {
    QTimer::singleShot(50, [look] {
        QWidget* modal = QApplication::activeModalWidget();
        look(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
}

QRect Global(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
}  // namespace

class TwoScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SetProgramFontSubstitutes();
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::screens()[1]->geometry(), QRect(1024, 0, 800, 600));
    }

    void theWindowStopsWhereANeighbourLies_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QList<QRect>>("others");
        QTest::addColumn<QRect>("window");
        const QRect left(0, 0, 1024, 768), right(1024, 0, 800, 600), below(0, 768, 1024, 768);
        QTest::newRow("alone") << left << QList<QRect>{left} << QRect(0, 0, 1025, 769);
        QTest::newRow("a neighbour to the right") << left << QList<QRect>{left, right} << QRect(0, 0, 1024, 769);
        QTest::newRow("the right one of two") << right << QList<QRect>{left, right} << QRect(1024, 0, 801, 601);
        QTest::newRow("one below") << left << QList<QRect>{left, below} << QRect(0, 0, 1025, 768);
        QTest::newRow("to the right and below") << left << QList<QRect>{left, right, below} << QRect(0, 0, 1024, 768);
        // A screen right of this one but lower than its bottom row is no neighbour.
        QTest::newRow("diagonal") << left << QList<QRect>{left, QRect(1024, 768, 800, 600)} << QRect(0, 0, 1025, 769);
    }
    void theWindowStopsWhereANeighbourLies() {
        QFETCH(QRect, screen);
        QFETCH(QList<QRect>, others);
        QFETCH(QRect, window);
        QCOMPARE(ShowWindowRect(screen, others), window);
    }

    void theViewPageListsTheScreens() {
        QCOMPARE(ScreenListLabels(), (QStringList{QStringLiteral("Schermo sotto il puntatore"),
                                                  QStringLiteral("1. DP-1 (1024 × 768)"),
                                                  QStringLiteral("2. DP-2 (800 × 600)")}));
        CPropPageView page;
        page.Screen = 2;
        page.WriteControls();
        QCOMPARE(page.ScreenList->currentIndex(), 2);
        page.Screen = 7;  // not plugged in: shown as the pointer's, kept until another is chosen
        page.WriteControls();
        QCOMPARE(page.ScreenList->currentIndex(), 0);
        page.ReadControls();
        QCOMPARE(page.Screen, 7);
        page.ScreenList->setCurrentIndex(1);
        emit page.ScreenList->activated(1);
        QCOMPARE(page.Screen, 1);
    }

    void theSecondScreenTakesTheShowItsBarAndDialogs() {
        WindowAlbum album(2, "[Mode]\nShowControlBar=1\n" + PlainByHand(true).substr(7), {{"Roma", "1997", "Il Colosseo"}});
        TestWindow& w = *album.window;
        w.SetScreenChoice(2);  // as "/screen:2" does
        QVERIFY(w.StartShow());
        QScreen* right = QGuiApplication::screens()[1];
        QCOMPARE(w.screen(), right);
        QCOMPARE(w.geometry(), QRect(1024, 0, 801, 601));  // nothing beyond it: one pixel past
        ShowCore& core = album.Core();
        QCOMPARE(core.ClientRect, (ZRect{0, 0, 802, 602}));
        QCOMPARE(w.ScreenHeight(), 600);
        const int S = 600 * 2 / 3;  // medium view on the right screen's height
        QCOMPARE(core.Composition->Width(), S);
        // One to one: the window's own pixels are the show's frame.
        const ZRect& r = core.PictureRect;
        QCOMPARE(FirstDifference(w.grab().toImage(), core, QRect(r.left, r.top, r.Width(), r.Height())), QPoint(-1, -1));
        QVERIFY(w.Bar()->isVisible());
        // The bar runs along the window's bottom, one pixel past the screen where nothing lies.
        const QRect left = QGuiApplication::screens()[0]->geometry();
        QCOMPARE(Global(w.Bar()).bottomLeft(), QPoint(1024, 600));
        QVERIFY(!left.intersects(Global(w.Bar())));
        QVERIFY(!left.intersects(w.geometry()));

        QRect sheet, box;
        OnNextDialog([&](QWidget* modal) { sheet = modal ? modal->geometry() : QRect(); });
        w.RunSettingsSheet(core.Settings, 0, true);
        QVERIFY(!sheet.isNull());
        QVERIFY(right->geometry().contains(sheet));
        OnNextDialog([&](QWidget* modal) { box = modal ? modal->geometry() : QRect(); });
        w.Messages().ShowMessage("Prova", "Brisu", MessageButtons::Ok, MessageIcon::Information);
        QVERIFY(!box.isNull());
        QVERIFY(right->geometry().contains(box));
    }

    void theSettingsChooseTheScreenAndAMissingOneFallsBack() {
        {
            WindowAlbum album(2, "[Mode]\nScreen=2\n" + PlainByHand(false).substr(7));
            QVERIFY(album.window->StartShow());
            QCOMPARE(album.window->screen(), QGuiApplication::screens()[1]);
        }
        WindowAlbum album(2, "[Mode]\nScreen=5\n" + PlainByHand(false).substr(7));
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        // The pointer's screen (the offscreen pointer rests at the origin): the left one,
        // whose right edge has a neighbour, laid out as if one pixel larger all the same.
        QCOMPARE(w.screen(), QGuiApplication::screens()[0]);
        QCOMPARE(w.geometry(), QRect(0, 0, 1024, 769));
        QCOMPARE(album.Core().ClientRect, (ZRect{0, 0, 1026, 770}));
        QCOMPARE(w.Frame().size(), QSize(1025, 769));
    }

    // A screen unplugged cannot be simulated through Qt's public interface: the window's
    // handler is called as the removal signal would call it.
    void theShowMovesWhenItsScreenGoes() {
        WindowAlbum album(3, PlainByHand(true), {{"Roma", "1997", "Il Colosseo"}});
        TestWindow& w = *album.window;
        w.SetScreenChoice(2);
        QVERIFY(w.StartShow());
        ShowCore& core = album.Core();
        QCOMPARE(core.Composition->Width(), 400);
        w.OnScreenRemoved(QGuiApplication::screens()[0]);  // another screen: nothing moves
        QCOMPARE(w.geometry(), QRect(1024, 0, 801, 601));
        w.OnScreenRemoved(QGuiApplication::screens()[1]);
        QCOMPARE(w.screen(), QGuiApplication::screens()[0]);
        QCOMPARE(w.geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(core.ClientRect, (ZRect{0, 0, 1026, 770}));
        QCOMPARE(w.ScreenHeight(), 768);
        QCOMPARE(core.Composition->Width(), 768 * 2 / 3);  // scaled for the screen it is on now
        QCOMPARE(core.CurrentPicture->Width(), 768 * 2 / 3);
        const ZRect& r = core.PictureRect;
        QCOMPARE(FirstDifference(w.grab().toImage(), core, QRect(r.left, r.top, r.Width(), r.Height())), QPoint(-1, -1));
        // The show goes on there.
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(album.slides->CurrentIndex, 1);
        QCOMPARE(core.Composition->Width(), 768 * 2 / 3);  // the next photo read for this screen too
    }

    // Minimised when its screen goes, the show is laid out for the remaining one when it
    // comes back.
    void aMinimisedShowIsLaidOutWhenItComesBack() {
        WindowAlbum album(2, PlainByHand(false));
        TestWindow& w = *album.window;
        w.SetScreenChoice(2);
        QVERIFY(w.StartShow());
        w.showMinimized();
        QTRY_VERIFY(w.isMinimized());
        w.OnScreenRemoved(QGuiApplication::screens()[1]);
        QCOMPARE(album.Core().ClientRect, (ZRect{0, 0, 802, 602}));  // not yet
        w.showNormal();
        QTRY_COMPARE(album.Core().ClientRect, (ZRect{0, 0, 1026, 770}));
        QCOMPARE(album.Core().Composition->Width(), 768 * 2 / 3);
    }
};

QTEST_MAIN(TwoScreensTest)
#include "two_screens_test.moc"
