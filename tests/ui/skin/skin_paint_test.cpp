// The skin on real widgets, grabbed offscreen: fills and pictures, push buttons, group
// boxes, tabs, check boxes and edits.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "apply_skin.h"
#include "paint_face.h"
#include "skin_colours.h"
#include "skin_fixtures.h"
#include "zhook_dlg.h"

using namespace skin_test;

namespace {

// A plain window painted in the fill colour, for the platform's look of a control.
class GreyWindow : public QWidget {
  protected:
    // Fills the whole window with the skin's background colour, so a control on it differs from
    // one in a skinned dialog only by its own look.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), skin::kBackgroundFill); }
};

// The parent owns the new widget, so the returned pointer is good as long as the parent lives. A
// name is needed only where a test looks the widget up with findChild().
template <typename T>
T* Add(QWidget* parent, const QRect& geometry, const char* name = nullptr) {
    auto* w = new T(parent);
    w->setGeometry(geometry);
    if (name) w->setObjectName(name);
    w->setFocusPolicy(Qt::NoFocus);  // no focus frames or cursors unless a test asks
    return w;
}

// The font set on the dialog is inherited by controls added later, unless they set their own.
std::unique_ptr<QDialog> MakeDialog(QSize size) {
    auto dialog = std::make_unique<QDialog>();
    dialog->resize(size);
    UseCrispFont(dialog.get());
    return dialog;
}

// Called once the controls are in place; controlsMadeAfterApplySkin covers the opposite order.
void ShowSkinned(QWidget* window) {
    ApplySkin(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// sendEvent() delivers at once, so the widget has reacted when this returns. `button` is the one
// that changed and `buttons` those still held after the event: a press has left in both, a move
// only in `buttons`, a release only in `button`.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QImage Crop(const QImage& image, const QRect& r) {
    return image.copy(r);
}

}  // namespace

class SkinPaintTest : public QObject {
    Q_OBJECT
  private slots:
    // The pictures live in one shared object, so they are dropped before and after every row;
    // otherwise a picture set by one test would show in the next.
    void init() { TheHookDlg().DeletePictures(); }
    void cleanup() { TheHookDlg().DeletePictures(); }

    void plainFills_data();
    void plainFills();
    void picturesTileFromEachRectangle_data();
    void picturesTileFromEachRectangle();
    void buttonTextColour_data();
    void buttonTextColour();
    void focusDots_data();
    void focusDots();
    void clickRule_data();
    void clickRule();
    void groupBoxGap_data();
    void groupBoxGap();
    void tabControlWithoutItems();
    void tabPanel();
    void checkBoxesKeepPlatformLook_data();
    void checkBoxesKeepPlatformLook();
    void readOnlyEditRepaintsUnderNewText();
    void controlsMadeAfterApplySkin();
    void picturesOneToOneInDevicePixels_data();
    void picturesOneToOneInDevicePixels();
    void sheetPageTilesFromItsOwnCorner();
    void ordinaryEditKeepsPlatformLook();
};

// One dialog with every skinned control and no pictures at all.
void SkinPaintTest::plainFills_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    const QColor dialog = skin::kBackgroundFill, face = skin::kButtonFaceFill, held = skin::kPressedFaceFill;
    const QColor light = skin::kBevelLight, dark = skin::kBevelDark;
    QTest::newRow("dialog corner") << QPoint(5, 5) << dialog;
    QTest::newRow("dialog far corner") << QPoint(255, 195) << dialog;
    // The button covers x 20 to 99 and y 20 to 45. The light top line ends at x = 98, because the
    // top right corner belongs to the dark right edge.
    QTest::newRow("button top left") << QPoint(20, 20) << light;
    QTest::newRow("button top row end") << QPoint(98, 20) << light;
    QTest::newRow("button top right") << QPoint(99, 20) << dark;
    QTest::newRow("button bottom left") << QPoint(20, 45) << dark;
    QTest::newRow("button bottom right") << QPoint(99, 45) << dark;
    QTest::newRow("button face") << QPoint(23, 23) << face;
    QTest::newRow("button face far") << QPoint(96, 42) << face;
    // A held button swaps the two bevel colours, which makes it look sunken.
    QTest::newRow("held top left") << QPoint(110, 20) << dark;
    QTest::newRow("held bottom right") << QPoint(189, 45) << light;
    QTest::newRow("held face") << QPoint(113, 23) << held;
    QTest::newRow("empty tabs corner") << QPoint(20, 60) << dialog;
    QTest::newRow("empty tabs middle") << QPoint(70, 80) << dialog;
    QTest::newRow("empty tabs far corner") << QPoint(119, 99) << dialog;
    QTest::newRow("slider corner") << QPoint(229, 60) << dialog;
    QTest::newRow("label") << QPoint(25, 115) << dialog;
    QTest::newRow("read-only edit inside") << QPoint(136, 106) << dialog;
    // The box covers x 20 to 219 and y 140 to 189. Its border is a pair of lines, with the dark
    // one to the left of or above the light one on each side checked here, which gives an etched
    // groove.
    QTest::newRow("group box left dark") << QPoint(20, 170) << dark;
    QTest::newRow("group box left light") << QPoint(21, 170) << light;
    QTest::newRow("group box bottom dark") << QPoint(120, 188) << dark;
    QTest::newRow("group box bottom light") << QPoint(120, 189) << light;
    QTest::newRow("group box right dark") << QPoint(218, 170) << dark;
    QTest::newRow("group box right light") << QPoint(219, 170) << light;
    QTest::newRow("group box inside") << QPoint(120, 170) << dialog;
}

void SkinPaintTest::plainFills() {
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    auto dialog = MakeDialog({260, 200});
    Add<QPushButton>(dialog.get(), {20, 20, 80, 26})->setText("OK");
    // setDown() gives the held look without any mouse event.
    Add<QPushButton>(dialog.get(), {110, 20, 80, 26})->setDown(true);
    Add<QTabWidget>(dialog.get(), {20, 60, 100, 40});
    Add<QSlider>(dialog.get(), {130, 60, 100, 24})->setOrientation(Qt::Horizontal);
    Add<QLabel>(dialog.get(), {20, 110, 100, 20});
    Add<QLineEdit>(dialog.get(), {130, 100, 100, 24})->setReadOnly(true);
    Add<QGroupBox>(dialog.get(), {20, 140, 200, 50});
    ShowSkinned(dialog.get());
    QCOMPARE(QColor(Grab(dialog.get()).pixel(at)), colour);
}

// Each picture starts again at the top-left corner of the rectangle it covers, not at
// the window's origin.
void SkinPaintTest::picturesTileFromEachRectangle_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("seed");  // which picture
    // Zero or more is the number of pixels to leave out on each side. The negative values are
    // codes: -1 tiles from the dialog's corner, -2 finds the inside of an edit's frame, -3 uses a
    // text box's viewport.
    QTest::addColumn<int>("inset");
    QTest::addColumn<QSize>("period");
    QTest::newRow("button face") << "button" << 1 << 1 << QSize(7, 5);
    QTest::newRow("held face") << "held" << 2 << 1 << QSize(5, 3);
    QTest::newRow("dialog") << "" << 3 << 0 << QSize(11, 3);
    QTest::newRow("left label") << "label" << 3 << 0 << QSize(11, 3);
    QTest::newRow("centred label shows the dialog") << "centred" << 3 << -1 << QSize(11, 3);
    QTest::newRow("tab control") << "tabs" << 3 << 0 << QSize(11, 3);
    QTest::newRow("read-only edit") << "edit" << 3 << -2 << QSize(11, 3);
    QTest::newRow("read-only text box") << "text" << 3 << -3 << QSize(11, 3);
}

void SkinPaintTest::picturesTileFromEachRectangle() {
    QFETCH(QString, widget);
    QFETCH(int, seed);
    QFETCH(int, inset);
    QFETCH(QSize, period);
    // The seeds and sizes match the rows above. They differ between the three slots, so a face
    // painted with another slot's picture gives wrong pixels.
    TheHookDlg().Picture(SkinSlot::Button) = PatternPicture(7, 5, 1);
    TheHookDlg().Picture(SkinSlot::Pressed) = PatternPicture(5, 3, 2);
    TheHookDlg().Picture(SkinSlot::Background) = PatternPicture(11, 3, 3);
    auto dialog = MakeDialog({260, 160});
    Add<QPushButton>(dialog.get(), {13, 17, 90, 30}, "button");
    Add<QPushButton>(dialog.get(), {117, 19, 61, 27}, "held")->setDown(true);
    // The positions are not multiples of the tile size. This label's corner is 6 columns and 2
    // rows into an 11 x 3 tile counted from the window (61 % 11 and 71 % 3), so tiling from the
    // window's origin would show.
    Add<QLabel>(dialog.get(), {61, 71, 40, 16}, "label");
    Add<QLabel>(dialog.get(), {21, 93, 40, 16}, "centred")->setAlignment(Qt::AlignCenter);
    Add<QTabWidget>(dialog.get(), {121, 57, 50, 30}, "tabs");
    Add<QLineEdit>(dialog.get(), {183, 101, 67, 25}, "edit")->setReadOnly(true);
    Add<QPlainTextEdit>(dialog.get(), {67, 113, 91, 37}, "text")->setReadOnly(true);
    ShowSkinned(dialog.get());
    const QImage image = Grab(dialog.get());

    QWidget* target = widget.isEmpty() ? dialog.get() : dialog->findChild<QWidget*>(widget);
    QVERIFY(target);
    // Only the dialog's first 12 x 12 pixels are checked, because the first control starts at (13,
    // 17).
    QRect area = widget.isEmpty() ? QRect(0, 0, 12, 12) : target->geometry();
    // Taken before the area shrinks, so a button's tiling still counts from its outer corner: the
    // first pixel compared, one in from each side, must be Pattern(seed, 1, 1).
    QPoint origin = area.topLeft();
    if (inset == -1) origin = {0, 0};  // transparent: the dialog's own tiling
    // The frame width comes from the style in use. The origin is the first pixel inside the frame,
    // and the inset of 1 then skips one more line without moving that origin.
    if (inset == -2) {                 // inside the edit's frame
        const int line = target->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, target);
        area = area.adjusted(line, line, -line, -line);
        origin = area.topLeft();
        inset = 1;
    }
    if (inset == -3) {  // the text box's viewport, inside its frame
        QWidget* viewport = static_cast<QAbstractScrollArea*>(target)->viewport();
        area = QRect(viewport->mapTo(dialog.get(), QPoint(0, 0)), viewport->size());
        origin = area.topLeft();
        inset = 0;
    }
    // max() turns the code -1 into 0; used as it is, it would enlarge the area by a pixel on each
    // side.
    area = area.adjusted(std::max(inset, 0), std::max(inset, 0), -std::max(inset, 0), -std::max(inset, 0));
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int px = x - origin.x(), py = y - origin.y();
            // Adds 1 for each differing pixel, so one comparison at the end covers the area and
            // reports how many were wrong. The area does not start before the origin, so the
            // remainders are not negative.
            wrong += image.pixel(x, y) != Pattern(seed, px % period.width(), py % period.height());
        }
    QCOMPARE(wrong, 0);
}

void SkinPaintTest::buttonTextColour_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("absent");
    // The last column is a text colour of another state, which must not appear at all.
    QTest::newRow("enabled") << true << false << skin::kButtonText << skin::kDisabledText;
    QTest::newRow("disabled") << false << false << skin::kDisabledText << skin::kButtonText;
    QTest::newRow("held") << true << true << skin::kPressedButtonText << skin::kDisabledText;
}

void SkinPaintTest::buttonTextColour() {
    QFETCH(bool, enabled);
    QFETCH(bool, held);
    QFETCH(QColor, text);
    QFETCH(QColor, absent);
    auto dialog = MakeDialog({200, 80});
    auto* button = Add<QPushButton>(dialog.get(), {20, 20, 120, 40});
    // Large text without antialiasing gives plenty of pixels in exactly the text colour, which the
    // count of more than 20 relies on.
    UseCrispFont(button, 20);
    button->setText("MWM");
    button->setEnabled(enabled);
    button->setDown(held);
    ShowSkinned(dialog.get());
    const QImage image = Grab(dialog.get());
    // Leaves out the bevel and the line inset by 4 where focus dots go, so only face and text are
    // counted.
    const QRect inside = button->geometry().adjusted(5, 5, -5, -5);
    QVERIFY(CountColour(image, inside, text) > 20);
    QCOMPARE(CountColour(image, inside, absent), 0);
}

void SkinPaintTest::focusDots_data() {
    QTest::addColumn<bool>("focused");
    QTest::newRow("focused") << true;
    QTest::newRow("not focused") << false;
}

void SkinPaintTest::focusDots() {
    QFETCH(bool, focused);
    auto dialog = MakeDialog({120, 60});
    auto* button = Add<QPushButton>(dialog.get(), {11, 13, 60, 24});
    auto* other = Add<QPushButton>(dialog.get(), {80, 13, 30, 24});
    // Add() has turned focus off, so both buttons get it back. `other` takes the focus in the
    // second row, which leaves `button` without it in a window that is still active.
    button->setFocusPolicy(Qt::StrongFocus);
    other->setFocusPolicy(Qt::StrongFocus);
    ShowSkinned(dialog.get());
    dialog->activateWindow();
    // A widget reports hasFocus() only in the active window, so activation has to come first.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    (focused ? button : other)->setFocus();
    QTRY_COMPARE(button->hasFocus(), focused);
    // Cropped so that coordinates count from the button's corner. The button sits at the odd point
    // (11, 13), so dots placed on the window's even pixels would fall on odd ones here and fail.
    const QImage image = Grab(dialog.get()).copy(button->geometry());
    // The dots run along the rectangle inset by 4: (4, 4) to (56, 20), on even pixels.
    auto expected = [&](int along) {
        return focused && along % 2 == 0 ? skin::kButtonText : skin::kButtonFaceFill;
    };
    for (int x = 4; x <= 56; ++x) {
        QCOMPARE(QColor(image.pixel(x, 4)), expected(x));
        QCOMPARE(QColor(image.pixel(x, 20)), expected(x));
    }
    for (int y = 4; y <= 20; ++y) {
        QCOMPARE(QColor(image.pixel(4, y)), expected(y));
        QCOMPARE(QColor(image.pixel(56, y)), expected(y));
    }
    // One pixel inside the ring and one outside it are plain face, so the ring is a single pixel
    // wide.
    QCOMPARE(QColor(image.pixel(5, 5)), skin::kButtonFaceFill);
    QCOMPARE(QColor(image.pixel(3, 4)), skin::kButtonFaceFill);
}

// Press, move out, move back in and release: one click exactly when the pointer is
// inside at the release; the face shows held down only while the pointer is inside.
enum Step { PressIn, MoveOut, MoveIn, ReleaseIn, ReleaseOut };

void SkinPaintTest::clickRule_data() {
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("clicks");
    QTest::newRow("inside") << QList<int>{PressIn, ReleaseIn} << 1;
    QTest::newRow("out") << QList<int>{PressIn, MoveOut, ReleaseOut} << 0;
    QTest::newRow("out and back in") << QList<int>{PressIn, MoveOut, MoveIn, ReleaseIn} << 1;
    // The second MoveIn checks that a repeated move inside leaves the button held instead of
    // toggling it.
    QTest::newRow("in, out, in, out")
        << QList<int>{PressIn, MoveOut, MoveIn, MoveIn, MoveOut, ReleaseOut} << 0;
}

void SkinPaintTest::clickRule() {
    QFETCH(QList<int>, steps);
    QFETCH(int, clicks);
    auto dialog = MakeDialog({200, 80});
    auto* button = Add<QPushButton>(dialog.get(), {20, 20, 80, 30});
    ShowSkinned(dialog.get());
    QSignalSpy clicked(button, &QPushButton::clicked);
    // In the button's own coordinates. The button is 80 wide, so x = 120 is 40 pixels past its
    // right side.
    const QPoint in(40, 15), out(120, 15);
    for (int step : steps) {
        bool held = false;
        switch (step) {
            case PressIn:
                SendMouse(button, QEvent::MouseButtonPress, in, Qt::LeftButton, Qt::LeftButton), held = true;
                break;
            case MoveOut:
                // The move carries the left button as still held; QAbstractButton does not follow
                // the pointer for a press without it.
                SendMouse(button, QEvent::MouseMove, out, Qt::NoButton, Qt::LeftButton);
                break;
            case MoveIn:
                SendMouse(button, QEvent::MouseMove, in, Qt::NoButton, Qt::LeftButton), held = true;
                break;
            case ReleaseIn:
                SendMouse(button, QEvent::MouseButtonRelease, in, Qt::LeftButton, Qt::NoButton);
                break;
            case ReleaseOut:
                SendMouse(button, QEvent::MouseButtonRelease, out, Qt::LeftButton, Qt::NoButton);
                break;
        }
        // The face is checked after every step, so a wrong state halfway fails even if the click
        // count comes out right. (23, 23) in the dialog is 3 pixels inside the button.
        const QColor face = held ? skin::kPressedFaceFill : skin::kButtonFaceFill;
        QCOMPARE(QColor(Grab(dialog.get()).pixel(23, 23)), face);
    }
    QCOMPARE(clicked.count(), clicks);
}

void SkinPaintTest::groupBoxGap_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lineResumes");  // first pixel of the top line after the gap; 0: text width + 15
    QTest::newRow("short title") << "Ab" << 0;
    // The box is 200 wide: the gap stops at 199 - 24 + 15.
    QTest::newRow("title wider than the box less 24") << "Dimensioni di visualizzazione della foto" << 190;
}

void SkinPaintTest::groupBoxGap() {
    QFETCH(QString, title);
    QFETCH(int, lineResumes);
    auto dialog = MakeDialog({230, 110});
    auto* box = Add<QGroupBox>(dialog.get(), {10, 10, 200, 80});
    box->setTitle(title);
    ShowSkinned(dialog.get());
    const QFontMetrics metrics(box->font());
    const int textWidth = metrics.horizontalAdvance(title);
    // A title 14 pixels wide would bring the line back at x = 29. For the long title the check
    // makes sure that the text really exceeds the 176 pixels at which the gap is capped, whatever
    // font is in use.
    if (lineResumes == 0)
        lineResumes = textWidth + 15;
    else
        QVERIFY(textWidth > 200 - 24);
    const QImage image = Grab(dialog.get()).copy(box->geometry());
    // The line runs at half the font's height, level with the middle of the title: a height of 15
    // puts the dark line on row 7 and the light one on row 8.
    const int h = metrics.height() / 2;
    // Dark line on row h, light line under it; both stop at x = 12 and resume after the gap.
    for (const auto& [row, colour] : {std::pair{h, skin::kBevelDark}, std::pair{h + 1, skin::kBevelLight}}) {
        QCOMPARE(QColor(image.pixel(12, row)), colour);
        QVERIFY(QColor(image.pixel(13, row)) != colour);
        QVERIFY(QColor(image.pixel(lineResumes - 1, row)) != colour);
        QCOMPARE(QColor(image.pixel(lineResumes, row)), colour);
    }
    // Beyond the gap the lines go on to the right border; x = 199 is the last column of the box.
    QCOMPARE(QColor(image.pixel(197, h)), skin::kBevelDark);
    QCOMPARE(QColor(image.pixel(199, h + 1)), skin::kBevelLight);
}

void SkinPaintTest::tabControlWithoutItems() {
    auto dialog = MakeDialog({160, 100});
    auto* tabs = Add<QTabWidget>(dialog.get(), {10, 10, 120, 60});
    ShowSkinned(dialog.get());
    const QRect area = tabs->geometry();
    // All 120 x 60 pixels, 7200 in total, must be background, so an empty tab control may draw
    // neither frame nor bar.
    QCOMPARE(CountColour(Grab(dialog.get()), area, skin::kBackgroundFill), area.width() * area.height());
}

void SkinPaintTest::tabPanel() {
    auto dialog = MakeDialog({260, 160});
    auto* tabs = Add<QTabWidget>(dialog.get(), {10, 10, 240, 140});
    // The first page added becomes the current one, so "Uno" is the selected tab and "Due" the
    // unselected one in the checks below.
    tabs->addTab(new QWidget, "Uno");
    tabs->addTab(new QWidget, "Due");
    ShowSkinned(dialog.get());
    const QImage image = Grab(dialog.get()).copy(tabs->geometry());
    // tabRect() counts from the tab bar, while the cropped image counts from the tab control,
    // hence the shift by the bar's position.
    const QRect first = tabs->tabBar()->tabRect(0).translated(tabs->tabBar()->pos());
    const QRect second = tabs->tabBar()->tabRect(1).translated(tabs->tabBar()->pos());
    // The last row of the tabs is also the panel's top line, so the two overlap by one pixel. That
    // lets the selected tab interrupt the line.
    const int y = first.bottom(), w = tabs->width(), h = tabs->height();
    // The panel's two-line frame: white and light grey at the top and left, black and dark
    // grey at the right and bottom.
    QCOMPARE(QColor(image.pixel(w - 20, y)), skin::kBevelLight);
    QCOMPARE(QColor(image.pixel(w - 20, y + 1)), skin::kEdgeLightGrey);
    QCOMPARE(QColor(image.pixel(0, h / 2)), skin::kBevelLight);
    QCOMPARE(QColor(image.pixel(1, h / 2)), skin::kEdgeLightGrey);
    QCOMPARE(QColor(image.pixel(w - 1, h / 2)), skin::kBlack);
    QCOMPARE(QColor(image.pixel(w - 2, h / 2)), skin::kBevelDark);
    QCOMPARE(QColor(image.pixel(w / 2, h - 1)), skin::kBlack);
    QCOMPARE(QColor(image.pixel(w / 2, h - 2)), skin::kBevelDark);
    // Open under the selected tab, closed under the other one.
    QCOMPARE(QColor(image.pixel(first.center().x(), y)), skin::kBackgroundFill);
    QCOMPARE(QColor(image.pixel(second.center().x(), y)), skin::kBevelLight);
    // Each tab: white top and left edge, black right edge, the raised bottom left free.
    QCOMPARE(QColor(image.pixel(second.center().x(), second.top())), skin::kBevelLight);
    QCOMPARE(QColor(image.pixel(second.left(), second.center().y())), skin::kBevelLight);
    QCOMPARE(QColor(image.pixel(second.left() + 1, second.center().y())), skin::kEdgeLightGrey);
    // The last tab keeps its black edge inside the tab bar.
    QCOMPARE(QColor(image.pixel(second.right(), second.center().y())), skin::kBlack);
    QCOMPARE(QColor(image.pixel(second.right() - 1, second.center().y())), skin::kBevelDark);
    // The pixel just right of the selected tab is already the white left edge of the next one: the
    // tabs touch without a gap.
    QCOMPARE(QColor(image.pixel(first.right() + 1, first.center().y())), skin::kBevelLight);
}

void SkinPaintTest::checkBoxesKeepPlatformLook_data() {
    QTest::addColumn<bool>("radio");
    QTest::newRow("check box") << false;
    QTest::newRow("radio button") << true;
}

void SkinPaintTest::checkBoxesKeepPlatformLook() {
    QFETCH(bool, radio);
    // The application's text colour is red here; the skin's dialog text is black.
    const QPalette saved = QApplication::palette();
    QPalette red = saved;
    red.setColor(QPalette::WindowText, Qt::red);
    QApplication::setPalette(red);
    // Makes the same control in either window. The font is set on the button itself, because the
    // reference window has not been given the crisp one.
    auto make = [&](QWidget* parent) -> QAbstractButton* {
        QAbstractButton* b = radio
                                 ? static_cast<QAbstractButton*>(Add<QRadioButton>(parent, {10, 10, 150, 24}))
                                 : Add<QCheckBox>(parent, {10, 10, 150, 24});
        UseCrispFont(b);
        b->setText("Prova");
        b->setChecked(true);
        return b;
    };
    auto dialog = MakeDialog({180, 50});
    QAbstractButton* skinned = make(dialog.get());
    ShowSkinned(dialog.get());
    GreyWindow reference;
    reference.resize(180, 50);
    QAbstractButton* plain = make(&reference);
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    // Both grabs come before the palette is restored, since grabbing paints the widgets again with
    // the palette then in force.
    const QImage a = Grab(dialog.get()), b = Grab(&reference);
    QApplication::setPalette(saved);

    QStyleOptionButton option;
    // The style gives the indicator's place in the button's own coordinates; translated() moves it
    // into the window's, which are the same in both images.
    option.initFrom(plain);
    const QRect indicator =
        plain->style()
            ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option,
                             plain)
            .translated(plain->pos());
    QVERIFY(!indicator.isEmpty());
    QCOMPARE(Crop(a, indicator), Crop(b, indicator));  // the platform's own indicator
    // From the first column after the indicator to the button's last, x = 159. With the indicator
    // ending at 29, the strip starts at 30 and is 130 wide.
    const QRect label(indicator.right() + 1, 10, 160 - indicator.right() - 1, 24);
    QVERIFY(CountColour(a, label, skin::kDialogText) > 10);
    QCOMPARE(CountColour(a, label, Qt::red), 0);
    // Red in the plain window proves that the palette took effect, so its absence in the skinned
    // one means something.
    QVERIFY(CountColour(b, label, Qt::red) > 10);
    // Transparent: the dialog's fill shows beside the text.
    QCOMPARE(CountColour(a, QRect(120, 10, 40, 24), skin::kBackgroundFill), 40 * 24);
    (void)skinned;
}

void SkinPaintTest::readOnlyEditRepaintsUnderNewText() {
    auto dialog = MakeDialog({200, 60});
    auto* edit = Add<QLineEdit>(dialog.get(), {10, 10, 160, 26});
    edit->setReadOnly(true);
    edit->setText("88888888888");
    auto* label = Add<QLabel>(dialog.get(), {10, 40, 160, 16});
    label->setText("88888888888");
    ShowSkinned(dialog.get());
    const QImage before = Grab(dialog.get());
    // Both strips start at x = 60, to the right of a single "8" but under the long text. The
    // counts before the change confirm that there was text to clear.
    const QRect tail(60, 14, 100, 18), labelTail(60, 40, 100, 16);
    QVERIFY(CountColour(before, tail, skin::kDialogText) > 0);
    QVERIFY(CountColour(before, labelTail, skin::kDialogText) > 0);
    edit->setText("8");
    label->setText("8");
    const QImage after = Grab(dialog.get());
    // Every pixel of the strip must be background again: remains of the old digits under the new
    // text would lower the count.
    QCOMPARE(CountColour(after, tail, skin::kBackgroundFill), tail.width() * tail.height());
    QCOMPARE(CountColour(after, labelTail, skin::kBackgroundFill), labelTail.width() * labelTail.height());
}

void SkinPaintTest::ordinaryEditKeepsPlatformLook() {
    auto dialog = MakeDialog({200, 60});
    auto* edit = Add<QLineEdit>(dialog.get(), {10, 10, 160, 26});
    edit->setText("modificabile");
    ShowSkinned(dialog.get());
    // The same size, font, text and geometry as in the skinned dialog, so the two rectangles must
    // be equal pixel by pixel, frame and text included.
    GreyWindow reference;
    reference.resize(200, 60);
    UseCrispFont(&reference);
    auto* plain = Add<QLineEdit>(&reference, {10, 10, 160, 26});
    plain->setText("modificabile");
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    QCOMPARE(Crop(Grab(dialog.get()), edit->geometry()), Crop(Grab(&reference), plain->geometry()));
}

// The dialog bases skin themselves in their constructors, before their controls exist.
void SkinPaintTest::controlsMadeAfterApplySkin() {
    auto dialog = MakeDialog({200, 80});
    ApplySkin(dialog.get());
    // Added after ApplySkin(), which is not called again, so the skin has to reach controls that
    // come later.
    auto* button = Add<QPushButton>(dialog.get(), {20, 20, 80, 30});
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QImage image = Grab(dialog.get());
    QCOMPARE(QColor(image.pixel(5, 5)), skin::kBackgroundFill);
    QCOMPARE(QColor(image.pixel(button->x() + 3, button->y() + 3)), skin::kButtonFaceFill);
}

// A page of the sheet is a skinned window of its own: its background starts again at
// its top-left corner inside the tab control.
void SkinPaintTest::sheetPageTilesFromItsOwnCorner() {
    TheHookDlg().Picture(SkinSlot::Background) = PatternPicture(11, 3, 3);
    auto dialog = MakeDialog({260, 160});
    auto* tabs = Add<QTabWidget>(dialog.get(), {7, 9, 240, 140});
    auto* page = new QWidget;
    // The page is skinned by itself before it joins the tabs, which makes it a tiling origin of
    // its own. addTab() then takes ownership of it.
    ApplySkin(page);
    tabs->addTab(page, "Visualizzazione");
    ShowSkinned(dialog.get());
    const QImage image = Grab(dialog.get());
    const QRect area(page->mapTo(dialog.get(), QPoint(0, 0)), page->size());
    // Guards against a page with no size, for which the loop below would compare nothing and still
    // count 0 wrong.
    QVERIFY(area.width() > 100 && area.height() > 50);
    int wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            wrong += image.pixel(x, y) != Pattern(3, (x - area.left()) % 11, (y - area.top()) % 3);
    QCOMPARE(wrong, 0);
}

// On a screen of pixel ratio 2 a picture keeps its own pixels: it repeats in device
// pixels from the rectangle's corner, not enlarged.
void SkinPaintTest::picturesOneToOneInDevicePixels_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRect>("rect");  // in the painter's units
    // Each product with the ratio is a whole number: at 2 the rectangle becomes (6, 4) with 30 x
    // 20 device pixels, at 1.5 it becomes (3, 3) with 30 x 18.
    QTest::newRow("ratio 1") << 1.0 << QRect(3, 2, 30, 20);
    QTest::newRow("ratio 2") << 2.0 << QRect(3, 2, 15, 10);
    QTest::newRow("ratio 1.5") << 1.5 << QRect(2, 2, 20, 12);
}

void SkinPaintTest::picturesOneToOneInDevicePixels() {
    QFETCH(qreal, ratio);
    QFETCH(QRect, rect);
    const auto picture = PatternPicture(7, 5, 4);
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDevicePixelRatio(ratio);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        // Red is the plain colour passed beside the picture. The pattern has no pure red, since
        // its blue here is at least 4, so a pixel filled that way would count as wrong.
        PaintFace(&painter, nullptr, rect, picture.get(), Qt::red);
    }
    const QRect device(qRound(rect.left() * ratio), qRound(rect.top() * ratio), qRound(rect.width() * ratio),
                       qRound(rect.height() * ratio));
    int wrong = 0;
    // The image is read in device pixels, which its ratio does not affect. An enlarged picture
    // would repeat every 14 columns at ratio 2 instead of every 7.
    for (int y = device.top(); y <= device.bottom(); ++y)
        for (int x = device.left(); x <= device.right(); ++x)
            wrong += image.pixel(x, y) != Pattern(4, (x - device.left()) % 7, (y - device.top()) % 5);
    QCOMPARE(wrong, 0);
    // The pixels just right of and below the rectangle are still white, so nothing was painted
    // past its edges there.
    QCOMPARE(QColor(image.pixel(device.right() + 1, device.top())), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(device.left(), device.bottom() + 1)), QColor(Qt::white));
}

QTEST_MAIN(SkinPaintTest)
#include "skin_paint_test.moc"
