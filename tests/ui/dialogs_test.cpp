// The About box and the save dialog: what they show, and the save dialog's folder check
// keeping it open until the folder is good.
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "about_box.h"
#include "dialog_templates.h"
#include "save_dialog.h"
#include "string_table.h"
#include "ui_test_support.h"

namespace {

// Records every message and answers from a list (then No).
class RecordingMessages : public MessageBoxHost {
  public:
    // Only the text is recorded. Answers are used up from the front, and with none left the answer
    // is No, so a question a test did not plan for is declined and no dialog waits for a user.
    MessageAnswer ShowMessage(const std::string& text, const std::string&, MessageButtons,
                              MessageIcon) override {
        Texts.push_back(QString::fromStdString(text));
        if (Answers.empty()) return MessageAnswer::No;
        const MessageAnswer a = Answers.front();
        Answers.erase(Answers.begin());
        return a;
    }
    QStringList Texts;
    std::vector<MessageAnswer> Answers;
};

// Expected messages come from the string table, so a test names a message by its number and a
// change of wording does not break it.
QString Text(int id) {
    return QString::fromStdString(LoadString(id));
}

// A click on a radio button's circle, as a user makes it.
void ClickRadio(QRadioButton* radio) {
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { UseDialogFonts(); }

    void aboutBoxNamesTheProductAndItsVersion() {
        AboutBox box(nullptr);
        QCOMPARE(box.windowTitle(), QStringLiteral("Informazioni su Olvanu! Tandiro"));
        const QString line = box.control<QLabel>(IdAboutText)->text();
        QVERIFY2(line.endsWith(QStringLiteral("1.23.04")), qPrintable(line));
        // "1.23.04" has 7 characters, so a longer line proves that some text stands before the
        // version.
        QVERIFY(line.size() > 7);
        box.show();
        box.control<QPushButton>(IdOk)->click();
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }

    // The folder typed, the answers given, what is said, and whether OK closes.
    void okRunsTheFolderCheck_data() {
        QTest::addColumn<QString>("typed");  // "@" stands for the temporary folder
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("folder");
        const QList<int> none;
        const QList<int> yes{int(MessageAnswer::Yes)};
        QTest::newRow("existing") << "@" << none << QStringList() << true << "@";
        // Spaces around the path and the slash at its end are dropped, so the folder given back is
        // the same as in the row above.
        QTest::newRow("existing, blanks and trailing slash")
            << "  @/  " << none << QStringList() << true << "@";
        QTest::newRow("relative") << "Foto/2024" << none << QStringList{Text(117)} << false << "";
        // The temporary folder has no such subfolder, yet message 117 comes and not the question
        // 116: the question mark is refused before the user is asked to create anything.
        QTest::newRow("question mark") << "@/Foto?" << none << QStringList{Text(117)} << false << "";
        // The answer list is empty, so the host answers No to the question and the dialog stays
        // open.
        QTest::newRow("missing, declined") << "@/Foto/2024" << none << QStringList{Text(116)} << false << "";
        // Two levels are missing here, and a single Yes creates both.
        QTest::newRow("missing, created")
            << "@/Foto/2024" << yes << QStringList{Text(116)} << true << "@/Foto/2024";
        QTest::newRow("empty") << "" << none << QStringList{Text(117)} << false << "";
    }
    void okRunsTheFolderCheck() {
        QFETCH(QString, typed);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, said);
        QFETCH(bool, closes);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        // The temporary path can run through a symbolic link on some systems. The canonical form
        // gives one spelling for the text typed and the folder expected.
        const QString root = QDir(dir.path()).canonicalPath();
        RecordingMessages messages;
        for (int a : answers)
            messages.Answers.push_back(MessageAnswer(a));
        SaveDialog dialog(nullptr, messages, root, QDir::homePath());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Salva foto"));
        dialog.show();
        // replace() changes typed in place and returns it. QFETCH made it a copy, so the table row
        // keeps its "@".
        dialog.control<QLineEdit>(IdSaveFolder)->setText(typed.replace(QLatin1Char('@'), root));
        dialog.control<QPushButton>(IdOk)->click();
        QCOMPARE(messages.Texts, said);
        QCOMPARE(dialog.isVisible(), !closes);
        if (closes) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.Folder(), folder.replace(QLatin1Char('@'), root));
            QVERIFY(QDir(dialog.Folder()).exists());
        }
    }

    void aRadioClickWithAnEmptyFieldSaysBadPathAtOnce() {
        RecordingMessages messages;
        SaveDialog dialog(nullptr, messages, QString(), QDir::homePath());
        dialog.show();
        QVERIFY(!dialog.All());
        ClickRadio(dialog.control<QRadioButton>(IdSaveAll));
        QCOMPARE(messages.Texts, QStringList{Text(117)});
        QVERIFY(dialog.isVisible());
        // The message does not undo the click: the choice changes even though the path is bad, and
        // the next click changes it back with a second message.
        QVERIFY(dialog.All());
        ClickRadio(dialog.control<QRadioButton>(IdSaveWhich));
        QCOMPARE(messages.Texts.size(), 2);
        QVERIFY(!dialog.All());
    }

    void tutteWithAGoodFolderClosesWithAll() {
        QTemporaryDir dir;
        RecordingMessages messages;
        SaveDialog dialog(nullptr, messages, dir.path() + QStringLiteral("/"), QDir::homePath());
        dialog.show();
        ClickRadio(dialog.control<QRadioButton>(IdSaveAll));
        QVERIFY(messages.Texts.isEmpty());
        dialog.control<QPushButton>(IdOk)->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.All());
        QCOMPARE(dialog.Folder(), dir.path());
    }

    void theFirstOpeningProposesTheHomeFolderAndGivesBackTheChoice() {
        QTemporaryDir dir;
        RecordingMessages messages;
        QString proposed;
        // ExecSaveDialog runs its own event loop and returns after the dialog has closed, so the
        // dialog is driven from a zero timer that fires inside that loop. The captured locals stay
        // alive because this function is waiting in the call below.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<SaveDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* field = dialog->control<QLineEdit>(IdSaveFolder);
            proposed = field->text();
            field->setText(dir.path());
            ClickRadio(dialog->control<QRadioButton>(IdSaveAll));
            dialog->control<QPushButton>(IdOk)->click();
        });
        const ShowPlatform::SaveChoice choice = ExecSaveDialog(nullptr, messages, "");
        QCOMPARE(proposed, QDir::homePath());
        QVERIFY(choice.Accepted);
        QVERIFY(choice.All);
        QCOMPARE(QString::fromStdString(choice.Folder), dir.path());
    }

    // OK would refuse this relative path with message 117. Cancel closes the dialog with no check
    // and no message.
    void cancelChecksNothing() {
        RecordingMessages messages;
        SaveDialog dialog(nullptr, messages, QStringLiteral("relative"), QDir::homePath());
        dialog.show();
        dialog.control<QPushButton>(IdCancel)->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(messages.Texts.isEmpty());
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
