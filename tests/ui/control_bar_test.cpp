// The control bar: its placement for the font it is made with, what it shows for the
// show's state as the show core computes it, and the commands its buttons report.
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "bar_bitmaps.h"
#include "control_bar.h"
#include "dialog_templates.h"
#include "face_button.h"
#include "show/quiet_platform.h"
#include "show_core.h"
#include "ui_test_support.h"

namespace {

// A show window that counts the mouse presses that reach it.
class CountingWindow : public QWidget {
  public:
    // Qt hands a mouse press that a child widget ignores on to its parent, so this count shows
    // whether the bar let a press through to the window beneath it.
    int Presses = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

// A platform that sends the show's bar display to a real bar and does nothing else.
class BarPlatform : public QuietPlatform {
  public:
    // The platform keeps a reference and owns nothing, so the bar must outlive it.
    explicit BarPlatform(ControlBar& bar) : Bar(bar) {}
    int ScreenHeight() override { return 768; }
    // A fixed 8 pixels a character and 16 a line keep the core's text measurements independent of
    // the fonts installed.
    int TextWidth(const std::string& text) override { return int(text.size()) * 8; }
    int LineHeight() override { return 16; }
    // This is the way from core to bar: ShowCore::UpdateBar computes a BarState, and the real bar
    // draws it.
    void ShowBar(const BarState& state) override { Bar.ShowState(state); }
    int BarHeight() override { return Bar.ClientHeight(); }
    ControlBar& Bar;
};

// A show window with its bar, and a show core of `slides` slides whose bar state goes
// to it.
struct BarFixture {
    explicit BarFixture(int slides)
        : Bar(new ControlBar(&Window)), Platform(*Bar), Slides("/nonexistent/", "Brisu", Platform) {
        Window.resize(1024, 768);
        for (int i = 0; i < slides; ++i) {
            Slides.Items.push_back(std::make_unique<SlideItem>());
            // The paths name no file. The tests set the show's state by hand and need only the
            // number of slides.
            Slides.Items.back()->Path = "/nonexistent/" + std::to_string(i) + ".jpg";
        }
        // LastIndex is an index and not a count: 12 slides give 11, and the count field reads 12.
        Slides.LastIndex = slides - 1;
        Core = std::make_unique<ShowCore>(Slides, Platform, "/nonexistent/Brisu.ini", "/nonexistent/");
        Core->Settings.ShowControlBar = 1;
        // The client rectangle passed in is one pixel wider and taller than the window, 1025 x 769
        // for 1024 x 768. The bar must be laid out before it is shown.
        Bar->LayoutBar({0, 0, 1025, 769});
        Bar->ShowHideBar(true);
    }
    // The bar as the show leaves it with the list at `index`, in `phase`.
    void Show(int index, int phase, bool timed, bool paused) {
        // The state is written straight into the list and the core, with no timer or effect run,
        // and must be complete before UpdateBar reads it. The first flag refreshes the slide count
        // and the second the play button's faces, so passing both leaves nothing stale.
        Slides.CurrentIndex = index;
        Core->Phase = phase;
        Core->AutoAdvance = timed;
        Core->Paused = paused;
        Core->UpdateBar(true, true);
    }
    FaceButton* Button(int id) const { return Bar->control<FaceButton>(id); }
    QString Field(int id) const { return Bar->control<QLineEdit>(id)->text(); }

    // Members are built in this order and destroyed in reverse: the bar needs the window as its
    // parent, and the platform needs the bar. Core, list and platform are therefore gone before
    // the window deletes the bar.
    CountingWindow Window;
    // Owned by Window through Qt's parent link, so the fixture never deletes it.
    ControlBar* Bar;
    BarPlatform Platform;
    SlideList Slides;
    std::unique_ptr<ShowCore> Core;
};

ZRect ToZ(const QRect& r) {
    // QRect::right() and bottom() name the last pixel inside, while ZRect's edges lie one past it,
    // hence left plus width. QRect(0, 745, 15, 20) becomes {0, 745, 15, 765}.
    return ZRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

// Qt Test runs each private slot as a test, with initTestCase before the others. A slot ending in
// _data fills the table for the test of the same name, which then runs once a row.
class ControlBarTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { UseDialogFonts(); }

    void layoutFollowsTheFont_data() {
        QTest::addColumn<int>("points");
        QTest::newRow("8 pt") << 8;
        QTest::newRow("14 pt") << 14;
    }
    void layoutFollowsTheFont() {
        QFETCH(int, points);
        // The window is declared before the bar so that the bar is destroyed first. The other way
        // round, the window would try to delete a child that lives on the stack.
        QWidget window;
        window.resize(1024, 768);
        ControlBar bar(&window);
        QFont font = bar.font();
        font.setPointSize(points);
        bar.setFont(font);
        // The expected places are worked out from the same font's dialog units, so the test holds
        // for whatever pixel sizes the font really has. The font must be set before LayoutBar is
        // called.
        const DialogUnits u = DialogUnits::OfFont(font);
        const ControlBar::Layout l = bar.LayoutBar({0, 0, 1025, 769});
        const int b = u.Y(16);
        QCOMPARE(l.ClientHeight, b);
        QCOMPARE(bar.ClientHeight(), b);
        // With b = 26 the bar rectangle is {0, 742, 1025, 769} and the widget stands at (0, 742),
        // 1024 x 26: the same top edge, with the extra pixel right and below left out.
        QCOMPARE(l.BarRect, (ZRect{0, 769 - b - 1, 1025, 769}));
        QCOMPARE(bar.geometry(), QRect(0, 768 - b, 1024, b));
        // The 15 x 20 show-bar button centred on the bar's band at the left edge.
        const int m = (20 + b) / 2;
        // With b = 26, m is 23 and the button spans 745 to 765, three pixels clear of the band at
        // each end. The hide button sits at b - m = 3 inside the bar, which is also 745 in the
        // window, so the two buttons replace each other in place.
        QCOMPARE(l.ShowBarButtonRect, (ZRect{0, 769 - m - 1, 15, 769 - m - 1 + 20}));
        QCOMPARE(ToZ(bar.ShowBarButton()->geometry()), l.ShowBarButtonRect);
        QCOMPARE(bar.ShowBarButton()->parentWidget(), &window);
        QCOMPARE(bar.HideBarButton()->geometry(), QRect(0, b - m, 15, 20));
        // The page fields in window coordinates, one pixel inside their edges.
        const QRect page = u.Rect(326, 2, 18, 12).translated(0, 768 - b);
        // The page rectangle is in bar coordinates until it is moved down by 768 - b. Since
        // right() is already the last pixel, using it as an outer edge takes one pixel off that
        // side, matching the + 1 on the left.
        QCOMPARE(l.PageEditRect, (ZRect{page.left() + 1, page.top() + 1, page.right(), page.bottom()}));
        const QRect count = u.Rect(353, 2, 18, 12).translated(0, 768 - b);
        QCOMPARE(l.CountEditRect, (ZRect{count.left() + 1, count.top() + 1, count.right(), count.bottom()}));
        // Picture buttons sized to their bitmaps, centred vertically; the playback ones
        // from the right edge R of "Salva foto...".
        const int r = u.X(215);
        // Sizes and gaps here are plain pixels and only r grows with the font. The playback
        // buttons are 30 wide and start 35 apart, which leaves 5 between them.
        QCOMPARE(bar.controlById(1077)->geometry(), QRect(20, (b - 18) / 2, 20, 18));
        QCOMPARE(bar.controlById(1022)->geometry(), QRect(r + 10, (b - 18) / 2, 30, 18));
        QCOMPARE(bar.controlById(1024)->geometry(), QRect(r + 45, (b - 18) / 2, 30, 18));
        QCOMPARE(bar.controlById(1023)->geometry(), QRect(r + 80, (b - 18) / 2, 30, 18));
    }

    void barIsMadeHiddenAndTogglesWithItsShowButton() {
        QWidget window;
        window.resize(800, 600);
        // A child of a hidden window is never visible, so the window is shown first; otherwise the
        // checks for a hidden bar would pass whatever the bar did.
        window.show();
        ControlBar bar(&window);
        QVERIFY(!bar.isVisible());
        QCOMPARE(bar.objectName(), QStringLiteral("ControlBar"));
        bar.LayoutBar({0, 0, 801, 601});
        bar.ShowHideBar(false);
        QVERIFY(!bar.isVisible());
        QVERIFY(bar.ShowBarButton()->isVisible());
        bar.ShowHideBar(true);
        QVERIFY(bar.isVisible());
        QVERIFY(!bar.ShowBarButton()->isVisible());
    }

    void theShowBarButtonGoesWithTheBar() {
        QWidget window;
        auto* bar = new ControlBar(&window);
        bar->LayoutBar({0, 0, 801, 601});
        // The button is a child of the window and not of the bar, so Qt does not delete it along
        // with the bar. QPointer turns null once the button is destroyed, which shows that the
        // bar's destructor took care of it.
        QPointer<QWidget> button = bar->ShowBarButton();
        QVERIFY(button);
        delete bar;
        QVERIFY(!button);
    }

    // Which buttons work and which faces they show, with slide 3 of 12 on the screen.
    void enablingAndFaces_data() {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("prevFace");
        QTest::addColumn<int>("playFace");
        QTest::addColumn<int>("nextFace");
        // A running timed show turns previous and next off, hence faces 159 and 156. Pausing
        // brings them back as 157 and 154.
        QTest::newRow("timed, playing") << true << false << 2 << 159 << 149 << 156;
        QTest::newRow("timed, paused") << true << true << 2 << 157 << 148 << 154;
        // Previous stays off on the first slide even though the test sets RepeatMode to 1 for this
        // row.
        QTest::newRow("timed, paused on the first") << true << true << 0 << 159 << 148 << 154;
        QTest::newRow("manual") << false << false << 2 << 157 << 153 << 154;
        QTest::newRow("manual on the last, no repeat") << false << false << 11 << 157 << 153 << 156;
    }
    void enablingAndFaces() {
        QFETCH(bool, timed);
        QFETCH(bool, paused);
        QFETCH(int, index);
        QFETCH(int, prevFace);
        QFETCH(int, playFace);
        QFETCH(int, nextFace);
        BarFixture f(12);
        // Repeat is off only for the row on the last slide, where next must have nowhere to go.
        f.Slides.RepeatMode = index == 11 ? 0 : 1;
        f.Show(index, 1, timed, paused);
        // CurrentFace gives the button's state and FaceId the bitmap for it, so one number checks
        // both the enabling and the set of faces.
        auto face = [&](int id) { return f.Button(id)->FaceId(f.Button(id)->CurrentFace()); };
        QCOMPARE(face(CommandPrevious), prevFace);
        QCOMPARE(face(CommandPlayPause), playFace);
        QCOMPARE(face(CommandNext), nextFace);
        QCOMPARE(f.Button(CommandPlayPause)->isEnabled(), timed);
        // The rules hold again when the bar is refreshed later, whatever touched the
        // buttons meanwhile.
        f.Button(CommandPrevious)->setEnabled(true);
        f.Button(CommandPlayPause)->setEnabled(true);
        // No new state is passed here: hiding and showing the bar must restore the buttons by
        // itself.
        f.Bar->ShowHideBar(false);
        f.Bar->ShowHideBar(true);
        QCOMPARE(face(CommandPrevious), prevFace);
        QCOMPARE(f.Button(CommandPlayPause)->isEnabled(), timed);
    }

    void pausingSwapsThePlayFacesOnlyWhenAsked() {
        BarFixture f(12);
        f.Show(2, 1, true, false);
        // Paused is set behind the bar's back, so the face can change only through UpdateBar, and
        // only when its second flag is true.
        f.Core->Paused = true;
        f.Core->UpdateBar(false, false);
        QCOMPARE(f.Button(CommandPlayPause)->FaceId(FaceButton::Normal), int(BitmapPause));
        f.Core->UpdateBar(false, true);
        QCOMPARE(f.Button(CommandPlayPause)->FaceId(FaceButton::Normal), int(BitmapPlay));
    }

    // The page fields on slide 3 of 12, while it leaves for slide 4, and while slide 12
    // leaves for slide 1 after a wrap.
    void pageFields_data() {
        // CurrentIndex already names the next slide while the old one leaves in phase 2. Index 3
        // therefore reads "3" in phase 2 but "4" in phase 3.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("page");
        QTest::newRow("on slide 3") << 2 << 1 << "3";
        QTest::newRow("slide 3 leaving for 4") << 3 << 2 << "3";
        QTest::newRow("slide 4 entering") << 3 << 3 << "4";
        // Index 0 has no slide before it, so the page shown is the last one, 12.
        QTest::newRow("slide 12 leaving for 1") << 0 << 2 << "12";
    }
    void pageFields() {
        QFETCH(int, index);
        QFETCH(int, phase);
        QFETCH(QString, page);
        BarFixture f(12);
        f.Show(index, phase, true, false);
        QCOMPARE(f.Field(IdBarPage), page);
        QCOMPARE(f.Field(IdBarCount), QStringLiteral("12"));
    }

    void countChangesOnlyWhenAsked() {
        BarFixture f(12);
        f.Show(2, 1, true, false);
        f.Slides.LastIndex = 10;
        f.Core->UpdateBar(false, false);
        QCOMPARE(f.Field(IdBarCount), QStringLiteral("12"));
        f.Core->UpdateBar(true, false);
        QCOMPARE(f.Field(IdBarCount), QStringLiteral("11"));
    }

    void buttonsReportTheirCommands() {
        BarFixture f(12);
        f.Window.show();
        // Paused on a middle slide, so that previous, play and next are all enabled and can
        // report.
        f.Show(2, 1, true, true);
        QSignalSpy spy(f.Bar, &ControlBar::Command);
        const int ids[] = {1020, 1029, 1021, 1031, 1022, 1024, 1023, 1077};
        for (int id : ids) {
            QWidget* w = f.Bar->controlById(id);
            QCOMPARE(w->property("brisuCommand").toInt(), id);
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
        }
        // The show-bar button is hidden while the bar is visible, so the bar goes first. Both
        // toggle buttons carry command 1030, but only this one is clicked, so it appears once at
        // the end.
        f.Bar->ShowHideBar(false);
        QTest::mouseClick(f.Bar->ShowBarButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(f.Bar->ShowBarButton()->property("brisuCommand").toInt(), 1030);
        QCOMPARE(f.Bar->HideBarButton()->property("brisuCommand").toInt(), 1030);
        QList<int> got;
        for (const auto& args : spy)
            got << args.at(0).toInt();
        QCOMPARE(got, (QList<int>{1020, 1029, 1021, 1031, 1022, 1024, 1023, 1077, 1030}));
    }

    void aDisabledButtonReportsNothing() {
        BarFixture f(12);
        f.Window.show();
        f.Show(2, 1, true, false);  // playing: previous and next are off
        QSignalSpy spy(f.Bar, &ControlBar::Command);
        QTest::mouseClick(f.Bar->controlById(CommandNext), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(spy.count(), 0);
        // Nor does it, or a click on a label or the bar's ground, reach the show window.
        QTest::mouseClick(f.Bar->controlById(IdBarPageLabel), Qt::LeftButton);
        // This point near the top right corner is meant to hit the bar itself and none of its
        // controls.
        QTest::mouseClick(f.Bar, Qt::LeftButton, {}, QPoint(f.Bar->width() - 3, 3));
        QCOMPARE(f.Window.Presses, 0);
        // A direct press must count, which proves that the zero above comes from the bar keeping
        // its clicks and not from a counter that never moves.
        QTest::mouseClick(&f.Window, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(f.Window.Presses, 1);
    }

    void focusEnteringAPageFieldGoesBackToTheShowWindow() {
        BarFixture f(12);
        f.Window.setFocusPolicy(Qt::StrongFocus);
        f.Window.show();
        // Qt gives keyboard focus only within the active window, so the focus checks would be
        // unreliable before this.
        QVERIFY(QTest::qWaitForWindowActive(&f.Window));
        f.Window.setFocus();
        QSignalSpy spy(f.Bar, &ControlBar::PageFieldFocused);
        auto* page = f.Bar->control<QLineEdit>(IdBarPage);
        QTest::mouseClick(page, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QVERIFY(f.Window.hasFocus());
        // The keys are sent to the field itself, whatever has the focus, and must still change
        // nothing. The field starts empty because this test never calls Show.
        QTest::keyClicks(page, "7");
        QCOMPARE(page->text(), QString());
        // Focus given by code must be sent back just like focus from a click.
        f.Bar->control<QLineEdit>(IdBarCount)->setFocus();
        QCOMPARE(spy.count(), 2);
    }

    void bitmapsHaveTheirSizesAndStaySharpWhenScaled() {
        const int ids[] = {138, 142, 143, 144, 146, 147, 148, 149, 150,
                           151, 152, 153, 154, 155, 156, 157, 158, 159};
        for (int id : ids) {
            const QSize size = BarBitmapSize(id);
            const QSize expected = id <= 144 ? QSize(15, 20) : id <= 147 ? QSize(20, 18) : QSize(30, 18);
            QCOMPARE(size, expected);
            QCOMPARE(BarBitmap(id, 1.0).size(), expected);
            // At scale 2 a 30 x 18 bitmap has 60 x 36 pixels but still measures 30 x 18 in layout
            // units.
            const QPixmap twice = BarBitmap(id, 2.0);
            QCOMPARE(twice.size(), expected * 2);
            QCOMPARE(twice.deviceIndependentSize().toSize(), expected);
        }
        // Green normally, yellow when pressed, no colour at all when disabled.
        auto hasColour = [](int id, QRgb colour) {
            // The masks drop the alpha byte, so only red, green and blue are compared, and a
            // single exact match is enough.
            const QImage img = BarBitmap(id, 1.0).toImage().convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
            return false;
        };
        QVERIFY(hasColour(BitmapNext, qRgb(0, 255, 0)));
        QVERIFY(hasColour(BitmapNextPressed, qRgb(255, 255, 0)));
        QVERIFY(!hasColour(BitmapNextDisabled, qRgb(0, 255, 0)));
        QVERIFY(!hasColour(BitmapNextDisabled, qRgb(255, 255, 0)));
        // An id that has no bitmap gives an empty size, even one lying between valid ids.
        QVERIFY(BarBitmapSize(140).isEmpty());
    }
};

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(ControlBarTest)
#include "control_bar_test.moc"
