// The program's own dialogs, page, sheet and bar wear the skin: with no pictures, their
// background is the background fill and their push buttons the button face fill.
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "about_box.h"
#include "control_bar.h"
#include "message_box.h"
#include "picture_files.h"
#include "property_page.h"
#include "save_dialog.h"
#include "settings_sheet.h"
#include "skin_colours.h"
#include "skin_fixtures.h"
#include "ui/ui_test_support.h"
#include "zhook_dlg.h"

namespace {
// Answers No at once, so the save dialog can be built without a message that waits for a user.
class NoMessages : public MessageBoxHost {
  public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
        return MessageAnswer::No;
    }
};

// A point of `window` that no child covers, in the window's coordinates.
QPoint BarePoint(QWidget* window) {
    // Samples every third pixel, row by row from (1, 1), and returns the first one with no child
    // under it. (-1, -1) means none was found, which the caller detects by the negative x.
    for (int y = 1; y < window->height(); y += 3)
        for (int x = 1; x < window->width(); x += 3)
            if (!window->childAt(x, y)) return {x, y};
    return {-1, -1};
}
}  // namespace

class SkinDialogsTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs once before all rows. Without pictures the skin falls back to its plain fills, which
    // are the colours compared below.
    void initTestCase() {
        UseDialogFonts();
        TheHookDlg().DeletePictures();
    }
    void everyDialogWearsTheSkin_data();
    void everyDialogWearsTheSkin();
};

// The first column picks the branch that builds the window. A button id of 0 skips the push button
// check, as for the settings page.
void SkinDialogsTest::everyDialogWearsTheSkin_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("button");  // a push button's control id
    QTest::newRow("About box") << "about" << 1;
    QTest::newRow("save dialog") << "save" << 1;
    QTest::newRow("settings sheet") << "sheet" << 1;
    QTest::newRow("settings page") << "page" << 0;
    QTest::newRow("control bar") << "bar" << 1020;
}

void SkinDialogsTest::everyDialogWearsTheSkin() {
    QFETCH(QString, dialog);
    QFETCH(int, button);
    NoMessages messages;
    // Lives on the stack and owns the bar as its child, so the bar needs no place in `owned`.
    QWidget showWindow;  // behind the bar
    std::unique_ptr<QWidget> owned;
    QWidget* shown = nullptr;    // the window put on the screen
    QWidget* skinned = nullptr;  // the part under test
    if (dialog == "about") {
        owned = std::make_unique<AboutBox>(nullptr);
    } else if (dialog == "save") {
        owned = std::make_unique<SaveDialog>(nullptr, messages, QDir::tempPath(), QDir::homePath());
    } else if (dialog == "sheet" || dialog == "page") {
        auto sheet = std::make_unique<CPropSheetSetting>(102, nullptr, 0, ExecutableFolder(), false);
        sheet->SetFields(ShowSettings());
        owned = std::move(sheet);
    } else {
        showWindow.resize(1024, 768);
        auto* bar = new ControlBar(&showWindow);
        bar->LayoutBar({0, 0, 1025, 769});
        bar->ShowHideBar(true);
        shown = &showWindow;
        skinned = bar;
    }
    // `owned` stays empty only for the bar, whose branch has set both pointers itself.
    if (owned) shown = skinned = owned.get();
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // The page is looked up after the sheet is on the screen, so the visibility check below covers
    // it too. The cast holds because the "page" row also built a CPropSheetSetting.
    if (dialog == "page") skinned = static_cast<CPropSheetSetting*>(shown)->Page(0);
    QVERIFY(skinned && skinned->isVisible());

    const QImage image = skin_test::Grab(skinned);
    const QPoint bare = BarePoint(skinned);
    QVERIFY(bare.x() >= 0);
    QCOMPARE(QColor(image.pixel(bare)), skin::kBackgroundFill);
    if (button != 0) {
        // Controls are found by object name, the word "control" followed by the id, for example
        // "control1020" for the bar's button.
        auto* push = skinned->findChild<QPushButton*>(QStringLiteral("control%1").arg(button));
        QVERIFY(push);
        // (2, 2) in the button lies past its one-pixel edge and still well before the text.
        QCOMPARE(QColor(image.pixel(push->mapTo(skinned, QPoint(2, 2)))), skin::kButtonFaceFill);
    }
}

QTEST_MAIN(SkinDialogsTest)
#include "skin_dialogs_test.moc"
