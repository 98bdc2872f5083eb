// The dialog bases: controls built from a template, placed in dialog units of the
// font, and the property sheet's page order, start page and last page.
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QValidator>
#include <QtTest>

#include "dialog_base.h"
#include "property_page.h"
#include "property_sheet.h"
#include "ui_test_support.h"

namespace {

// The template is built on the first call and then shared by reference. GroupStart on controls 10
// and 12 splits the four radio buttons into the pairs 10, 11 and 12, 13, and buttons 1 and 2 close
// the dialog, so the tests depend on these identifiers, positions and styles.
const DialogTemplate& Sample() {
    using enum ControlKind;
    static const DialogTemplate t{
        900,
        200,
        100,
        "Prova",
        {
            {10, RadioButton, "A", 10, 10, 40, 10, ControlStyle::GroupStart},
            {11, RadioButton, "B", 60, 10, 40, 10},
            {12, RadioButton, "C", 10, 30, 40, 10, ControlStyle::GroupStart},
            {13, RadioButton, "D", 60, 30, 40, 10},
            {20, Edit, "", 10, 50, 100, 12, ControlStyle::ReadOnly | ControlStyle::Digits},
            {1, DefaultButton, "OK", 90, 80, 50, 14},
            {2, PushButton, "Annulla", 145, 80, 50, 14},
        }};
    return t;
}

class TestPage : public ZPropertyPage {
  public:
    explicit TestPage(const char* title) : ZPropertyPage(Tmpl(title)) {}
    // Every call adds a template that lives until the program ends. The vector holds pointers, so
    // a template keeps its address when the vector grows and the references handed to earlier
    // pages stay valid.
    static const DialogTemplate& Tmpl(const char* title) {
        static std::vector<std::unique_ptr<DialogTemplate>> keep;
        keep.push_back(std::make_unique<DialogTemplate>(DialogTemplate{901, 150, 80, title, {}}));
        return *keep.back();
    }
    bool OnKillActive() override { return LeaveAllowed; }
    void OnOK() override { ++OkCalls; }
    bool LeaveAllowed = true;
    int OkCalls = 0;
};

class Sheet : public ZPropertySheet {
  public:
    // Made records the pages in the order they are added, so Made[i] is the page of tab i. It
    // holds plain pointers for the tests to look through and deletes nothing.
    explicit Sheet(int start) : ZPropertySheet(102, nullptr, start) {
        for (const char* t : {"Uno", "Due", "Tre"})
            AddPage(Made.emplace_back(new TestPage(t)));
    }
    // The extra widget begins at the base width, the left edge of the strip that Widen adds: a
    // base of 300 gives a width of 400 and puts it at x = 300. As a child made before the sheet
    // shows, it appears with the sheet and needs no show() of its own.
    void OnInitDialog() override {
        ++Inits;
        Widen(BaseSize().width() / 3);
        Extra = new QWidget(this);
        Extra->setGeometry(BaseSize().width(), 10, 50, 50);
    }
    std::vector<TestPage*> Made;
    int Inits = 0;
    QWidget* Extra = nullptr;
};

}  // namespace

class DialogBasesTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { UseDialogFonts(); }

    void controlsKeepTheirProportionsAtAnyFontSize_data() {
        QTest::addColumn<int>("points");
        QTest::newRow("8 pt") << 8;
        QTest::newRow("16 pt") << 16;
    }
    void controlsKeepTheirProportionsAtAnyFontSize() {
        QFETCH(int, points);
        ZDialogBase dialog(Sample(), nullptr);
        QFont font = dialog.font();
        font.setPointSize(points);
        // The font changes after the dialog is built, so the checks below hold only if the
        // controls are laid out again for the new font.
        dialog.setFont(font);
        const DialogUnits u = DialogUnits::OfFont(font);
        QCOMPARE(dialog.size(), QSize(u.X(200), u.Y(100)));
        QWidget* ok = dialog.controlById(1);
        // Both edges are converted and then subtracted: 90 + 50 = 140 across and 80 + 14 = 94
        // down. Converting the width 50 by itself could round to a different pixel.
        QCOMPARE(ok->geometry(), QRect(u.X(90), u.Y(80), u.X(140) - u.X(90), u.Y(94) - u.Y(80)));
        QCOMPARE(ok->property("brisuTemplateId").toInt(), 1);
        // A DLU is a quarter of the average character width and an eighth of the height.
        const QFontMetrics m(font);
        QCOMPARE(u.BaseY, m.height());
        QVERIFY(std::abs(u.BaseX - m.averageCharWidth()) <= m.averageCharWidth() / 2 + 1);
    }

    void radioGroupsStartWhereTheTemplateSays() {
        ZDialogBase dialog(Sample(), nullptr);
        QButtonGroup* first = dialog.radioGroup(10);
        QButtonGroup* second = dialog.radioGroup(12);
        QVERIFY(first && second && first != second);
        dialog.control<QRadioButton>(11)->click();
        dialog.control<QRadioButton>(12)->click();
        // Checked ids are positions in the group, counted from 0: control 11 is the second of its
        // group and gives 1, control 12 is the first of its own and gives 0. The click in the
        // second group leaves the first alone.
        QCOMPARE(first->checkedId(), 1);
        QCOMPARE(second->checkedId(), 0);
        QVERIFY(dialog.control<QRadioButton>(11)->isChecked());
        // An exclusive QButtonGroup refuses to uncheck its checked button through
        // setChecked(false), so a group is cleared through this helper. The value -1 means no
        // selection, both when set and when read.
        SetCheckedRadio(first, -1);
        QCOMPARE(CheckedRadio(first), -1);
        QCOMPARE(CheckedRadio(second), 0);
        SetCheckedRadio(first, 0);
        QVERIFY(dialog.control<QRadioButton>(10)->isChecked());
    }

    void digitsEditTakesNoLettersAndButtonsOneAndTwoClose() {
        ZDialogBase dialog(Sample(), nullptr);
        auto* edit = dialog.control<QLineEdit>(20);
        QVERIFY(edit->isReadOnly());
        QVERIFY(edit->validator());
        int pos = 0;
        QString bad = QStringLiteral("1a");
        // Invalid, not Intermediate: QLineEdit then refuses the keystroke outright.
        QCOMPARE(edit->validator()->validate(bad, pos), QValidator::Invalid);
        dialog.show();
        dialog.control<QPushButton>(2)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.show();
        dialog.control<QPushButton>(1)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void sheetOpensAtStartPageAndRemembersTheLastOne() {
        Sheet sheet(2);
        sheet.show();
        QCOMPARE(sheet.Tabs()->count(), 3);
        QCOMPARE(sheet.Tabs()->tabText(0), QStringLiteral("Uno"));
        QCOMPARE(sheet.ActiveIndex(), 2);
        QVERIFY(sheet.Made[2]->width() >= sheet.Made[2]->units().X(150));
        QVERIFY(sheet.Made[2]->height() >= sheet.Made[2]->units().Y(80));
        QVERIFY(sheet.Made[2]->Shown() && !sheet.Made[0]->Shown());
        sheet.SetActivePage(1);
        sheet.OkButton()->click();
        QCOMPARE(sheet.LastActivePage(), 1);
        // Only pages that were shown read their controls back.
        QCOMPARE(sheet.Made[0]->OkCalls, 0);
        QCOMPARE(sheet.Made[1]->OkCalls, 1);
        QCOMPARE(sheet.Made[2]->OkCalls, 1);
    }

    void aPageThatRefusesToLeaveStaysActive() {
        Sheet sheet(0);
        sheet.show();
        sheet.Made[0]->LeaveAllowed = false;
        sheet.SetActivePage(2);
        QCOMPARE(sheet.ActiveIndex(), 0);
        // OK asks the active page too, so the sheet stays open while page 0 refuses to be left.
        sheet.OkButton()->click();
        QVERIFY(sheet.isVisible());
        sheet.Made[0]->LeaveAllowed = true;
        // Widened once, before it first showed, with what it placed there showing.
        QCOMPARE(sheet.Inits, 1);
        QCOMPARE(sheet.width(), sheet.BaseSize().width() + sheet.BaseSize().width() / 3);
        QVERIFY(sheet.Extra->isVisible());
        sheet.hide();
        sheet.show();
        QCOMPARE(sheet.Inits, 1);
    }
};

QTEST_MAIN(DialogBasesTest)
#include "dialog_bases_test.moc"
