// The settings sheet: its geometry and last page, the pages' values by position, which
// pages read back, the effect lists, the background lists and sound buttons, and the
// live preview against the window-free one.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "background_lists.h"
#include "bmp.h"
#include "colour_swatch.h"
#include "string_table.h"
#include "effect_codes.h"
#include "effect_preview_widget.h"
#include "file_list.h"
#include "file_or_folder_dialog.h"
#include "page_templates.h"
#include "settings_pages.h"
#include "settings_sheet.h"
#include "ui/ui_test_support.h"

namespace {
// Creates the file or empties an existing one. Binary mode writes the text byte for byte, so the
// "\r\n" and "\n" endings of a list file reach the reader as given. The temporary stream closes at
// the end of the statement, before a test looks at the file.
void Touch(const QString& path, const std::string& text = {}) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// The tests lean on these values: RepeatMode 2 has no button on the action page, WannaRepeatSound
// 1 differs from the clear box of a background page that was not shown, and the directions 5 and 2
// must both fall to 0 when Move is chosen for leaving. A change here can leave such a test passing
// without proving anything.
ShowSettings Sample() {
    ShowSettings s;
    s.PlaySpeed = 2, s.ViewSize = 0, s.RepeatMode = 2, s.WannaShowTitle = 1, s.WannaShowDate = 0;
    s.WannaShowMemo = 1, s.BGColor = 0x203040, s.WannaRepeatSound = 1, s.EffectSpeed = 2;
    s.InEffect = EffectWipe, s.InDirection = 5, s.OutEffect = EffectScroll, s.OutDirection = 2;
    return s;
}

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// Buttons take clicks on their box and text only: click near the left edge.
void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

// setCurrentIndex alone does not emit activated, which Qt keeps for choices made by the user. The
// signal is sent by hand so that the page reacts as it does to a real choice.
void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Controls carry their identifier in the object name, so 1058 is looked up as "control1058", at
// any depth below the page. A missing control and one of another class both give null.
template <class T>
T* Control(QWidget* page, int id) {
    return qobject_cast<T*>(page->findChild<QWidget*>(QStringLiteral("control%1").arg(id)));
}

// A sheet shown without running it modally; pages become shown as they are activated.
struct OpenSheet {
    // The sheet takes its folder with a slash at the end, so one is added here. Without a folder
    // the path leads nowhere and the lists get no files from the disk. The settings go in before
    // show(), so the start page opens with them.
    explicit OpenSheet(const ShowSettings& settings, int startPage, const QString& folder = QString())
        : Sheet(102, nullptr, startPage, folder.isEmpty() ? std::string("/nonexistent/") : folder.toStdString() + "/") {
        Sheet.SetFields(settings);
        Sheet.show();
    }
    CPropSheetSetting Sheet;
};
}  // namespace

class SettingsSheetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseDialogFonts(); }

    void widenedByAThirdWithThePreviewFrameInTheStrip_data() {
        QTest::addColumn<QSize>("sheet");
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("frame");
        // A third is added in whole numbers: 400 + 133 = 533 and 455 + 151 = 606. The frame starts
        // at the old right edge and ends inside the new strip, at 400 + 116 = 516 and 455 + 132 =
        // 587.
        QTest::newRow("400 x 300") << QSize(400, 300) << 533 << QRect(400, 67, 116, 125);
        QTest::newRow("455 x 351") << QSize(455, 351) << 606 << QRect(455, 78, 132, 146);
    }
    void widenedByAThirdWithThePreviewFrameInTheStrip() {
        QFETCH(QSize, sheet);
        QFETCH(int, width);
        QFETCH(QRect, frame);
        QCOMPARE(WidenedSheetWidth(sheet.width()), width);
        QCOMPARE(PreviewFrameRect(sheet.width(), sheet.height()), frame);
    }

    void theOpenSheetHasFourPagesThePreviewAndOnlyOkAndCancel() {
        OpenSheet open(Sample(), 2);
        CPropSheetSetting& sheet = open.Sheet;
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Impostazione di Tandiro"));
        const QStringList tabs{"Visualizzazione", "Azione", "Effetto transizione", "Sfondo"};
        QCOMPARE(sheet.Tabs()->count(), 4);
        for (int i = 0; i < 4; ++i) QCOMPARE(sheet.Tabs()->tabText(i), tabs[i]);
        QCOMPARE(sheet.ActiveIndex(), 2);
        // Direct children only: the pages have push buttons of their own, and a search through all
        // levels would count more than OK and Cancel.
        QCOMPARE(sheet.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
        const QSize base = sheet.BaseSize();
        QCOMPARE(sheet.width(), WidenedSheetWidth(base.width()));
        QCOMPARE(sheet.height(), base.height());
        QVERIFY(sheet.PreviewFrame && sheet.Preview);
        QCOMPARE(sheet.PreviewFrame->geometry(), PreviewFrameRect(base.width(), base.height()));
        // A child's geometry is relative to its parent. A preview that fills the frame therefore
        // equals the frame's rect(), which starts at 0, 0, and not its geometry() in the sheet.
        QCOMPARE(sheet.Preview->geometry(), sheet.PreviewFrame->rect());
        QVERIFY(sheet.Preview->Running());  // the opening enter effect
    }

    void centredOverItsOwnerOrOnTheScreen() {
        QWidget owner;
        owner.setGeometry(100, 80, 900, 700);
        owner.show();
        CPropSheetSetting owned(102, &owner, 0, "/nonexistent/", true);
        owned.show();
        // The distance adds up both axes, so 2 allows one pixel of rounding in each when an odd
        // size is halved.
        QVERIFY((owned.geometry().center() - owner.geometry().center()).manhattanLength() <= 2);
        CPropSheetSetting alone(102, nullptr, 0, "/nonexistent/", false);
        alone.show();
        // screenAt gives null when the pointer is on no screen, and the sheet is then expected in
        // the middle of the primary one.
        QScreen* under = QGuiApplication::screenAt(QCursor::pos());
        const QRect screen = (under ? under : QGuiApplication::primaryScreen())->availableGeometry();
        QVERIFY((alone.geometry().center() - screen.center()).manhattanLength() <= 2);
    }

    void lastPageIsTheActiveOneAtClose() {
        // The start page and the last page differ here, so a sheet that gave back its start page
        // would fail.
        OpenSheet open(Sample(), 3);
        QCOMPARE(open.Sheet.ActiveIndex(), 3);
        open.Sheet.SetActivePage(1);
        open.Sheet.accept();
        QCOMPARE(open.Sheet.LastActivePage(), 1);
    }

    void radioValuesArePositionsInTheGroup() {
        OpenSheet open(Sample(), 1);
        CEffectPreview* preview = open.Sheet.Preview;
        preview->AdvanceTo(5000);  // the opening cycle has ended
        // The opening effects count as the first refresh, so the checks further down count on from
        // 1.
        QCOMPARE(preview->RefreshCount(), 1);
        CPropPageAction* action = open.Sheet.Action;
        // RepeatMode 2 is not offered: neither repeat button is selected.
        QVERIFY(!Control<QRadioButton>(action, IdRepeatNone)->isChecked());
        QVERIFY(!Control<QRadioButton>(action, IdRepeatAll)->isChecked());
        QVERIFY(Control<QRadioButton>(action, IdSpeedFast)->isChecked());
        Click(Control<QRadioButton>(action, IdSpeedManual));
        QCOMPARE(action->PlaySpeed, 3);  // "Manuale", identifier 1058, the lowest of its group
        // No button of the repeat group is selected, so the page reads back -1, and this replaces
        // the stored 2 because the page was shown. In onlyPagesThatWereShownReadBack the page
        // stays unseen and the same 2 survives.
        QCOMPARE(action->RepeatMode, -1);
        open.Sheet.SetActivePage(0);
        CPropPageView* view = open.Sheet.View;
        QVERIFY(Control<QRadioButton>(view, IdViewSmall)->isChecked());
        Click(Control<QRadioButton>(view, IdViewOwn));
        Click(Control<QCheckBox>(view, IdShowDate));
        QCOMPARE(view->ViewSize, 3);
        QCOMPARE(view->WannaShowDate, 1);
        // Speed and caption clicks never refresh the preview; a view size always does.
        QCOMPARE(preview->RefreshCount(), 2);
        QCOMPARE(preview->Steps().StepsShown(), 1);  // the still picture at the new size
        QCOMPARE(preview->Core().Settings.ViewSize, 3);
        Click(Control<QCheckBox>(view, IdShowTitle));
        QCOMPARE(preview->RefreshCount(), 2);
        open.Sheet.accept();
        // Fields lays the values of the shown pages over the settings it is given, so whatever
        // belongs to a page that was not shown keeps its value from Sample().
        const ShowSettings s = open.Sheet.Fields(Sample());
        QCOMPARE(s.PlaySpeed, 3);
        QCOMPARE(s.RepeatMode, -1);
        QCOMPARE(s.ViewSize, 3);
    }

    void customIntervalOrderAndShuffleOnTheActionPage() {
        ShowSettings in = Sample();
        in.PlaySpeed = 0;
        in.IntervalMs = 2500;
        in.Shuffle = 1;
        in.RepeatMode = 1;  // one the page offers
        {
            // Shown as "Personalizzata" with its seconds; untouched, the file's speed stays.
            OpenSheet open(in, 1);
            CPropPageAction* action = open.Sheet.Action;
            QVERIFY(Control<QRadioButton>(action, IdSpeedCustom)->isChecked());
            auto* spin = Control<QDoubleSpinBox>(action, IdIntervalSpin);
            QVERIFY(spin->isEnabled());
            QCOMPARE(spin->text(), QStringLiteral("2,50 s"));
            QVERIFY(Control<QRadioButton>(action, IdOrderName)->isChecked());
            QVERIFY(Control<QCheckBox>(action, IdShuffle)->isChecked());
            open.Sheet.accept();
            // The whole settings are compared: PlaySpeed stays 0, which stands for 10 s in the
            // last case below, although the interval is 2.5 s. Opening and accepting the page must
            // not work out a nearest speed by itself.
            QCOMPARE(open.Sheet.Fields(in), in);
        }
        {
            // Another value: the nearest speed goes with it; order by date, no shuffle.
            OpenSheet open(in, 1);
            CPropPageAction* action = open.Sheet.Action;
            auto* spin = Control<QDoubleSpinBox>(action, IdIntervalSpin);
            // 7 s is nearer to speed 1 than to the 10 s of speed 0, so PlaySpeed moves from 0 to
            // 1, while IntervalMs takes the exact value as 7 * 1000 = 7000.
            spin->setValue(7.0);
            Click(Control<QRadioButton>(action, IdOrderDate));
            Click(Control<QCheckBox>(action, IdShuffle));
            open.Sheet.accept();
            const ShowSettings s = open.Sheet.Fields(in);
            QCOMPARE(s.IntervalMs, 7000);
            QCOMPARE(s.PlaySpeed, 1);
            QCOMPARE(s.Order, 1);
            QCOMPARE(s.Shuffle, 0);
        }
        {
            // One of the three speeds drops the free interval.
            OpenSheet open(in, 1);
            CPropPageAction* action = open.Sheet.Action;
            Click(Control<QRadioButton>(action, IdSpeedMedium));
            QVERIFY(!Control<QDoubleSpinBox>(action, IdIntervalSpin)->isEnabled());
            open.Sheet.accept();
            const ShowSettings s = open.Sheet.Fields(in);
            QCOMPARE(s.PlaySpeed, 1);
            // Zero marks that no free interval is set, and the fixed speed alone counts.
            QCOMPARE(s.IntervalMs, 0);
        }
        {
            // From a plain speed: "Personalizzata" starts at that speed's interval; the
            // view page has the time of day.
            ShowSettings plain = Sample();
            plain.PlaySpeed = 0;
            OpenSheet open(plain, 1);
            CPropPageAction* action = open.Sheet.Action;
            Click(Control<QRadioButton>(action, IdSpeedCustom));
            QCOMPARE(Control<QDoubleSpinBox>(action, IdIntervalSpin)->value(), 10.0);
            open.Sheet.SetActivePage(0);
            Click(Control<QCheckBox>(open.Sheet.View, IdShowTime));
            open.Sheet.accept();
            const ShowSettings s = open.Sheet.Fields(plain);
            // The 10.0 s taken over from speed 0 are stored as 10000 ms. PlaySpeed stays 0 because
            // that speed matches the interval exactly.
            QCOMPARE(s.IntervalMs, 10000);
            QCOMPARE(s.PlaySpeed, 0);
            QCOMPARE(s.ShowTime, 1);
        }
    }

    void colourBoxOfTheViewPage() {
        ShowSettings in = Sample();
        in.ColourManagement = 1;
        OpenSheet open(in, 0);
        CPropPageView* view = open.Sheet.View;
        QCheckBox* box = Control<QCheckBox>(view, IdColourManaged);
        QVERIFY(box);
        QVERIFY(box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("Colori fedeli al profilo della foto"));
        CEffectPreview* preview = open.Sheet.Preview;
        // The count is compared with its own earlier value and not with a fixed number, since
        // opening the sheet has already refreshed the preview.
        const int refreshes = preview->RefreshCount();
        Click(box);
        QCOMPARE(view->ColourManagement, 0);
        QCOMPARE(preview->RefreshCount(), refreshes);  // the preview has no photos to show differently
        open.Sheet.accept();
        QCOMPARE(open.Sheet.Fields(in).ColourManagement, 0);
    }

    void onlyPagesThatWereShownReadBack() {
        ShowSettings in = Sample();
        in.WannaRepeatSound = 1;
        OpenSheet open(in, 0);
        open.Sheet.accept();
        const ShowSettings out = open.Sheet.Fields(in);
        QCOMPARE(out.RepeatMode, 2);        // the action page was never shown
        QCOMPARE(out.WannaRepeatSound, 1);  // nor the background page, whose box is clear
        // Comparing the whole settings also shows that the view page, which was shown and read
        // back, returns its values unchanged.
        QCOMPARE(out, in);
    }

    void cancelReadsNothingBackButKeepsSoundTried() {
        ShowSettings in = Sample();
        QTemporaryDir folder;
        Touch(folder.filePath("song.wav"));
        in.SoundPath = folder.filePath("song.wav").toStdString();
        QStringList played;
        // RunSettingsSheet is modal and returns after the sheet has closed, so these steps run
        // from a timer inside its event loop. They change the view size, try the sound, move to
        // page 1 and cancel, which gives each check below something to find or to miss.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CPropSheetSetting*>(QApplication::activeModalWidget());
            QVERIFY(sheet);
            Click(Control<QRadioButton>(sheet->View, IdViewLarge));
            sheet->SetActivePage(3);
            QTest::mouseClick(sheet->Background->TestButton, Qt::LeftButton);
            sheet->SetActivePage(1);
            sheet->reject();
        });
        const auto result = RunSettingsSheet(nullptr, in, 0, false, folder.path().toStdString() + "/",
                                             [&](const std::string& path, bool start, bool repeat) {
                                                 played << QString("%1 %2 %3").arg(path.c_str()).arg(start).arg(repeat);
                                             });
        QVERIFY(!result.Accepted);
        QVERIFY(result.SoundTried);
        QCOMPARE(result.LastPage, 1);
        QCOMPARE(result.Settings, in);
        // Each entry holds the path, the start flag and the repeat flag. The test button first
        // stops "wav" and "mid" and then starts the file once, without repeat although
        // WannaRepeatSound is 1. Moving to another page and cancelling add no further call.
        QCOMPARE(played, (QStringList{"wav 0 0", "mid 0 0", QString::fromStdString(in.SoundPath) + " 1 0"}));
    }

    void effectListsAndClamping_data() {
        QTest::addColumn<int>("inEffect");
        QTest::addColumn<int>("inDirection");
        QTest::addColumn<int>("chooseIn");  // index in the enter list
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("directions");
        // The enter list leaves out Move, so after its first entry the index is one behind the
        // effect code: index 1 gives 2 and index 10 gives 11. A direction beyond the new effect's
        // list falls to the last index: with 8 entries 8 becomes 7, with 2 entries 5 becomes 1,
        // and with 1 entry 3 becomes 0.
        QTest::newRow("Tendina keeps the direction") << int(EffectScroll) << 5 << 2 << int(EffectWipe) << 5 << 9;
        QTest::newRow("Scorrimento clamps 8 to 7") << int(EffectWipe) << 8 << 3 << int(EffectScroll) << 7 << 8;
        QTest::newRow("Veneziana clamps 5 to 1") << int(EffectWipe) << 5 << 4 << int(EffectBlinds) << 1 << 2;
        QTest::newRow("Incrocio leaves one entry") << int(EffectWipe) << 3 << 6 << int(EffectCross) << 0 << 1;
        QTest::newRow("Dissolvenza is 2") << 0 << 0 << 1 << int(EffectDissolve) << 0 << 1;
        QTest::newRow("Random is 11") << 0 << 0 << 10 << int(EffectRandom) << 0 << 1;
    }
    void effectListsAndClamping() {
        QFETCH(int, inEffect);
        QFETCH(int, inDirection);
        QFETCH(int, chooseIn);
        QFETCH(int, effect);
        QFETCH(int, direction);
        QFETCH(int, directions);
        ShowSettings in = Sample();
        in.InEffect = inEffect, in.InDirection = inDirection;
        OpenSheet open(in, 2);
        CPropPageTransEffect* page = open.Sheet.Effect;
        QCOMPARE(page->InEffectList->count(), 11);
        QVERIFY(!Items(page->InEffectList).contains("Movimento"));
        QCOMPARE(page->OutEffectList->count(), 12);
        Choose(page->InEffectList, chooseIn);
        QCOMPARE(page->InEffect, effect);
        QCOMPARE(page->InDirection, direction);
        QCOMPARE(page->InDirectionList->count(), directions);
        QCOMPARE(page->InDirectionList->currentIndex(), direction);
        QVERIFY(open.Sheet.Preview->Running());  // every choice replays the effects
        open.Sheet.accept();
        QCOMPARE(open.Sheet.Fields(in).InEffect, effect);
    }

    // Pan and zoom: the check box turns it on, the two buttons choose how far; the
    // preview plays the cycles again with the photo moving between them.
    void motionCheckBoxAndItsTwoSteps() {
        OpenSheet open(Sample(), 2);
        CPropPageTransEffect* page = open.Sheet.Effect;
        auto* box = Control<QCheckBox>(page, IdMotion);
        auto* gentle = Control<QRadioButton>(page, IdMotionGentle);
        auto* strong = Control<QRadioButton>(page, IdMotionStrong);
        QCOMPARE(box->text(), QStringLiteral("Zoom e panoramica"));
        QVERIFY(!box->isChecked());
        QVERIFY(!gentle->isEnabled() && !strong->isEnabled());
        QVERIFY(gentle->isChecked());  // the choice offered when it is turned on
        Click(box);
        // Motion holds the state of three controls in one number: 0 with the box clear, 1 for
        // gentle and 2 for strong. The radio buttons keep their choice while the box is clear, so
        // the 0 does not erase it and checking the box again brings back the 2.
        QCOMPARE(page->Motion, 1);
        QVERIFY(strong->isEnabled());
        QCOMPARE(open.Sheet.Preview->Core().Settings.Motion, 1);
        QVERIFY(open.Sheet.Preview->Running());
        Click(strong);
        QCOMPARE(page->Motion, 2);
        QCOMPARE(open.Sheet.Preview->Core().Settings.Motion, 2);
        Click(box);
        QCOMPARE(page->Motion, 0);
        QVERIFY(strong->isChecked());  // kept for the next time it is turned on
        Click(box);
        QCOMPARE(page->Motion, 2);
        open.Sheet.accept();
        QCOMPARE(open.Sheet.Fields(Sample()).Motion, 2);
    }

    void aStoredStrongMotionShowsChecked() {
        ShowSettings in = Sample();
        in.Motion = 2;
        OpenSheet open(in, 2);
        CPropPageTransEffect* page = open.Sheet.Effect;
        QVERIFY(Control<QCheckBox>(page, IdMotion)->isChecked());
        QVERIFY(Control<QRadioButton>(page, IdMotionStrong)->isChecked());
        open.Sheet.accept();
        QCOMPARE(open.Sheet.Fields(in).Motion, 2);
    }

    void moveAsLeaveEffectRulesOutAnEnterEffect() {
        OpenSheet open(Sample(), 2);
        CPropPageTransEffect* page = open.Sheet.Effect;
        // The leave list holds Move as well, so here an effect code serves as its own index.
        // Choosing Move resets the enter effect and both directions: 5 and 2 become 0, and each
        // direction list is left with one entry.
        Choose(page->OutEffectList, EffectMove);
        QCOMPARE(page->InEffect, 0);
        QCOMPARE(page->InDirection, 0);
        QCOMPARE(page->InEffectList->currentText(), QStringLiteral("[Nessuno]"));
        QCOMPARE(Items(page->InDirectionList), QStringList{"[Nessuno]"});
        QCOMPARE(Items(page->OutDirectionList), QStringList{"[Nessuno]"});
        QCOMPARE(page->OutDirection, 0);
    }

    void aStoredMoveEnterShowsNoneAndIsKept() {
        ShowSettings in = Sample();
        in.InEffect = EffectMove, in.OutDirection = -1;
        OpenSheet open(in, 2);
        CPropPageTransEffect* page = open.Sheet.Effect;
        QCOMPARE(page->InEffectList->currentText(), QStringLiteral("[Nessuno]"));
        QCOMPARE(page->OutDirectionList->currentIndex(), -1);  // a negative direction selects none
        // The page was shown and is read back, yet the stored Move survives: showing "[Nessuno]"
        // for a value the list does not have must not write to InEffect.
        open.Sheet.accept();
        QCOMPARE(open.Sheet.Fields(in).InEffect, int(EffectMove));
    }

    void backgroundListsFromTheFolderAndTheListFile() {
        QTemporaryDir folder;
        const QString f = folder.path() + "/";
        Touch(f + "sea.bmp");
        Touch(f + "wave.JPG");  // endings match without regard to case
        Touch(f + "b.Bmp");
        Touch(f + "notes.txt");
        Touch(f + "tune.mid");
        Touch(f + "walzer.OGG");
        QDir(f).mkpath("clip");
        Touch(f + "clip/sea.jpg");
        // 80 characters, tag included, then the rest of the line is a line of its own.
        const std::string longName = std::string(79 - f.size() - 1, 'x');
        // f already ends in a slash and another is added here: with an f of 20 characters the name
        // gets 58, and 20 + 1 + 58 = 79. The tag makes it 80, the full length of a line. The name
        // has no picture ending, so it can be listed only through its "!" tag.
        const std::string longPath = f.toStdString() + "/" + longName;  // 79 characters after "!"
        Touch(QString::fromStdString(longPath));
        Touch(f + "song.mid");
        // "!" tags a picture and "@" a sound, while the "#" line and the missing file reach
        // neither list. Backslashes become slashes and the "\r" is dropped, so the first line
        // gives "./clip/sea.jpg" behind the folder. The last line is cut after 80 characters, just
        // before its "@", which makes tune.mid an entry of its own.
        const std::string list = "!.\\clip\\sea.jpg\r\n@" + f.toStdString() + "song.mid\n#" + f.toStdString() +
                                 "notes.txt\n!" + f.toStdString() + "missing.bmp\n!" + longPath + "@" +
                                 f.toStdString() + "tune.mid\n";
        Touch(f + "Bkground.lst", list);
        const BackgroundLists lists = BuildLists(f.toStdString());
        const std::string F = f.toStdString();
        // Pictures found in the folder come first, then those of the list file in its own order.
        // clip/sea.jpg appears once, through the list file, because the search for pictures does
        // not enter subfolders.
        QCOMPARE(lists.ClipFiles, (std::vector<std::string>{F + "b.Bmp", F + "sea.bmp", F + "wave.JPG",
                                                            F + "./clip/sea.jpg", longPath}));
        // Duplicates stay: song.mid and tune.mid are found in the folder and named again by the
        // list file, so both appear twice.
        QCOMPARE(lists.SoundFiles,
                 (std::vector<std::string>{F + "song.mid", F + "tune.mid", F + "walzer.OGG", F + "song.mid",
                                           F + "tune.mid"}));

        // By file name without regard to case, the last equal entry winning.
        const auto entries = MakeFileListEntries(lists.ClipFiles, "/elsewhere/SEA.JPG", 103, 104);
        QCOMPARE(entries.Labels, (QStringList{"[Nessun clip]", "b.Bmp", "sea.bmp", "wave.JPG", "sea.jpg",
                                              QString::fromStdString(longName), "Altri clip..."}));
        // The folder of the wanted path plays no part: "/elsewhere/SEA.JPG" matches "sea.jpg" at
        // index 4, after the none entry and the three files found in the folder. The ending does
        // count, which keeps it apart from "sea.bmp" at index 2.
        QCOMPARE(entries.Selection, 4);
        QCOMPARE(MakeFileListEntries(lists.ClipFiles, "/elsewhere/Sea.bmp", 103, 104).Selection, 2);
        // A path outside the list: an extra entry when its file exists, else the none entry.
        Touch(f + "clip/other.bmp");
        // The extra entry goes between the listed files and "Altri clip...". It gets index 6, and
        // the 7 labels of the list above become 8.
        const auto extra = MakeFileListEntries(lists.ClipFiles, F + "clip/other.bmp", 103, 104);
        QVERIFY(extra.Extra);
        QCOMPARE(extra.Selection, 6);
        QCOMPARE(extra.Labels[6], QStringLiteral("other.bmp"));
        QCOMPARE(extra.Labels.size(), 8);
        QCOMPARE(MakeFileListEntries(lists.ClipFiles, F + "clip/gone.bmp", 103, 104).Selection, 0);
    }

    void filtersInQtsForm() {
        QCOMPARE(QtFileFilter(LoadString(114)),
                 QStringLiteral("File comuni (*.bmp *.jpg);;File Bitmap (*.bmp);;File Jpeg (*.jpg);;Altre immagini "
                                "(*.jpeg *.png *.gif *.tif *.tiff *.webp *.heic *.heif *.avif *.jxl *.dng *.cr2 *.cr3 "
                                "*.nef *.arw *.orf *.rw2 *.raf *.pef)"));
        QCOMPARE(QtFileFilter(LoadString(115)),
                 QStringLiteral("File comuni (*.wav *.mid);;File Wave (*.wav);;File MIDI (*.mid);;Musica (*.mp3 *.ogg "
                                "*.oga *.opus *.flac);;Playlist (*.m3u *.m3u8 *.pls)"));
        // Names and patterns alternate between the bars, and the closing "||" ends the list
        // without adding an empty filter. Qt wants each pair as a name with its pattern in
        // brackets, and pairs joined by ";;".
        QCOMPARE(QtFileFilter("Tutti|*.*||"), QStringLiteral("Tutti (*.*)"));
    }

    void backgroundPageListsSoundButtonsAndOtherFiles() {
        QTemporaryDir folder;
        const QString f = folder.path() + "/";
        Touch(f + "sea.bmp");
        Touch(f + "song.wav");
        ZIsm clip;
        // A real bitmap of 64 x 48 is needed here because the preview has to load it into
        // ClipTile. The empty files made by Touch are enough for being listed.
        QVERIFY(clip.Create(ZISM_24BIT, 64, 48, 0, nullptr, 0, 0, kStoreAny));
        QDir(f).mkpath("other");
        QVERIFY(SaveBmp(clip, (f + "other/elsewhere.bmp").toStdString()));
        ShowSettings in = Sample();
        in.ClipPath = (f + "sea.bmp").toStdString();
        in.SoundPath = "";
        OpenSheet open(in, 3, folder.path());
        CPropPageBackground* page = open.Sheet.Background;
        QCOMPARE(page->ClipList->currentIndex(), 1);
        QCOMPARE(page->SoundList->currentIndex(), 0);
        for (QWidget* w : std::initializer_list<QWidget*>{page->RepeatBox, page->TestButton, page->StopButton})
            QVERIFY(!w->isEnabled());
        Choose(page->SoundList, 1);
        QVERIFY(page->TestButton->isEnabled());
        QCOMPARE(page->SoundPath, (f + "song.wav").toStdString());

        // "Altri clip...": a chosen file is listed and selected; a cancelled choice changes nothing.
        std::optional<std::string> pick = (f + "other/elsewhere.bmp").toStdString();
        QString filterSeen;
        // The lambda reads pick by reference at each call, so pick.reset() further down turns this
        // same chooser into one that is cancelled.
        page->ChooseFile = [&](const QString&, const QString& filter, bool) {
            filterSeen = filter;
            return pick;
        };
        Choose(page->ClipList, page->ClipList->count() - 1);
        QCOMPARE(page->ClipPath, *pick);
        QCOMPARE(page->ClipList->currentText(), QStringLiteral("elsewhere.bmp"));
        QCOMPARE(filterSeen, QtFileFilter(LoadString(114)));
        QCOMPARE(page->ClipChanged, 1);
        QCOMPARE(open.Sheet.Preview->Core().Settings.ClipPath, *pick);
        QVERIFY(open.Sheet.Preview->Core().ClipTile);
        // The list now reads none, "sea.bmp", "elsewhere.bmp", "Altri clip...", and the picked
        // file must keep its place at index 2 after another entry is chosen.
        Choose(page->ClipList, 1);
        QCOMPARE(page->ClipPath, (f + "sea.bmp").toStdString());
        Choose(page->ClipList, 2);  // the extra entry brings the other path back
        QCOMPARE(page->ClipPath, *pick);
        pick.reset();
        Choose(page->ClipList, 1);
        Choose(page->ClipList, page->ClipList->count() - 1);
        QCOMPARE(page->ClipChanged, 0);
        QCOMPARE(page->ClipPath, (f + "sea.bmp").toStdString());
        // Choose had moved the list to "Altri clip...". After a cancelled choice it has to go back
        // to the entry of the path still in force, or the list and ClipPath would disagree.
        QCOMPARE(page->ClipList->currentIndex(), 1);

        // "Modifica...": the swatch and the preview take the colour.
        page->ChooseColour = [](const QColor&) { return std::optional<QColor>(QColor(0x11, 0x22, 0x33)); };
        QTest::mouseClick(Control<QPushButton>(page, IdChangeColour), Qt::LeftButton);
        // Red sits in the lowest byte: 0x11 + 0x22 * 0x100 + 0x33 * 0x10000 = 0x332211, the
        // reverse of the order in which QColor takes its parts.
        QCOMPARE(page->BGColor, 0x332211u);
        QCOMPARE(page->Swatch->Colour(), QColor(0x11, 0x22, 0x33));
        QCOMPARE(open.Sheet.Preview->Core().Settings.BGColor, 0x332211u);

        page->RepeatBox->setChecked(false);
        open.Sheet.accept();
        const ShowSettings out = open.Sheet.Fields(in);
        QCOMPARE(out.WannaRepeatSound, 0);
        QCOMPARE(out.SoundPath, (f + "song.wav").toStdString());
        QCOMPARE(out.BGColor, 0x332211u);
    }

    // Playlists and folders of music among the sounds: listed, chosen, shuffled, picked.
    void backgroundPageOffersPlaylistsAndFolders() {
        QTemporaryDir folder;
        const QString f = folder.path() + "/";
        const std::string F = f.toStdString();
        Touch(f + "song.wav");
        Touch(f + "viaggio.m3u", "song.wav\n");
        Touch(f + "radio.PLS");
        for (const char* sub : {"Musica 10", "Musica 2", "Vuota", ".nascosta"}) QDir(f).mkpath(sub);
        Touch(f + "Musica 10/a.mp3");
        Touch(f + "Musica 2/b.ogg");
        Touch(f + "Vuota/note.txt");
        Touch(f + ".nascosta/c.mp3");
        QDir(f).mkpath("altrove/dischi");
        Touch(f + "altrove/dischi/d.flac");
        Touch(f + "Bkground.lst", "@" + F + "altrove/dischi\n@" + F + "manca\n");
        const BackgroundLists lists = BuildLists(F);
        // Folders follow the files and are ordered by number: "Musica 2" comes before "Musica 10",
        // which plain text order would reverse. "Vuota" holds no music, ".nascosta" is hidden and
        // "altrove" has music only one level down, so the search leaves them out. The list file
        // adds "altrove/dischi", and its missing "manca" is dropped.
        QCOMPARE(lists.SoundFiles, (std::vector<std::string>{F + "song.wav", F + "viaggio.m3u", F + "radio.PLS",
                                                             F + "Musica 2", F + "Musica 10", F + "altrove/dischi"}));

        ShowSettings in = Sample();
        in.SoundPath = F + "song.wav";
        in.MusicShuffle = 1;
        OpenSheet open(in, 3, folder.path());
        CPropPageBackground* page = open.Sheet.Background;
        QCOMPARE(Items(page->SoundList), (QStringList{"[Nessun suono]", "song.wav", "viaggio.m3u", "radio.PLS", "Musica 2/",
                                                      "Musica 10/", "dischi/", "Altri suoni..."}));
        // The stored 1 still shows as checked while the box is disabled, so it is there again when
        // a folder or a playlist is chosen.
        QVERIFY(page->ShuffleBox->isChecked());
        QVERIFY(!page->ShuffleBox->isEnabled());  // one file: nothing to shuffle
        // Counted from the none entry at 0, index 5 is "Musica 10/" and index 2, chosen next, is
        // the playlist. Both can hold several pieces, so both enable the box.
        Choose(page->SoundList, 5);
        QCOMPARE(page->SoundPath, F + "Musica 10");
        QVERIFY(page->ShuffleBox->isEnabled());
        Choose(page->SoundList, 2);
        QVERIFY(page->ShuffleBox->isEnabled());

        // "Altri suoni..." may take a folder; "Altri clip..." a file only.
        std::vector<bool> foldersToo;
        page->ChooseFile = [&](const QString&, const QString&, bool folders) {
            foldersToo.push_back(folders);
            return std::optional<std::string>(F + "altrove");
        };
        Choose(page->SoundList, page->SoundList->count() - 1);
        QCOMPARE(page->SoundPath, F + "altrove");
        QCOMPARE(page->SoundList->currentText(), QStringLiteral("altrove/"));  // the extra entry
        // An empty optional stands for a cancelled choice. This call is made for its folders flag
        // alone, and the clip stays as it was.
        page->ChooseFile = [&](const QString&, const QString&, bool folders) {
            foldersToo.push_back(folders);
            return std::optional<std::string>();
        };
        Choose(page->ClipList, page->ClipList->count() - 1);
        QCOMPARE(foldersToo, (std::vector<bool>{true, false}));

        page->ShuffleBox->setChecked(false);
        open.Sheet.accept();
        const ShowSettings out = open.Sheet.Fields(in);
        QCOMPARE(out.SoundPath, F + "altrove");
        QCOMPARE(out.MusicShuffle, 0);
    }

    // The sounds' open-file dialog takes the folder it shows with its own button.
    void theSoundDialogTakesAFolder() {
        QTemporaryDir folder;
        QDir(folder.path()).mkpath("musica");
        const QString musica = folder.path() + "/musica";
        std::optional<std::string> chosen;
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // The button is recognised by its text from the string table. clicked is set before
            // click(), so the check after the loop already sees it when the click has closed the
            // dialog.
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QString::fromStdString(LoadString(2450))) clicked = true, button->click();
            // Without that button the dialog is closed here, so the modal call returns and the
            // test fails at its checks instead of hanging.
            if (!clicked) dialog->reject();
        });
        chosen = ChooseFileOrFolder(nullptr, musica, QStringLiteral("*.wav"), QtFileFilter(LoadString(115)), true);
        QVERIFY(clicked);
        QVERIFY(chosen.has_value());
        QCOMPARE(QString::fromStdString(*chosen), QFileInfo(musica).absoluteFilePath());
    }

    // The sheet keeps taking input while the preview plays, and a new choice replaces the
    // sequence that runs.
    void aRefreshReplacesTheRunningOneWhileTheSheetTakesClicks() {
        OpenSheet open(Sample(), 2);
        CPropSheetSetting& sheet = open.Sheet;
        CEffectPreview* preview = sheet.Preview;
        Choose(sheet.Effect->InEffectList, 3);  // "Scorrimento"
        // QTRY_VERIFY runs the event loop while it waits, and the preview needs that loop to show
        // its steps. A plain QVERIFY would see just what has been shown so far.
        QTRY_VERIFY(preview->Steps().StepsShown() >= 3);  // steps as they come, on a loaded machine too
        QVERIFY(preview->Running());
        Click(Control<QRadioButton>(sheet.Effect, IdEffectSlow));
        QCOMPARE(sheet.Effect->EffectSpeed, 0);  // answered at once
        Choose(sheet.Effect->OutEffectList, EffectDissolve);
        // The count starts again with a new sequence: at least 3 before and at most 1 now, which
        // tells a restart from a sequence that simply went on.
        QVERIFY(preview->Steps().StepsShown() <= 1);  // a new sequence
        QCOMPARE(preview->Core().Settings.OutEffect, int(EffectDissolve));
        QTRY_VERIFY(preview->Steps().StepsShown() >= 2);
        QVERIFY(preview->Running());
    }

    // What the widget shows at a time is the window-free preview's client area after the
    // step that is due then.
    void previewFramesEqualTheWindowFreePreview() {
        ShowSettings in = Sample();
        in.ViewSize = 1, in.InEffect = EffectBlinds, in.InDirection = 1, in.OutEffect = EffectGrid;
        OpenSheet open(in, 0);
        CEffectPreview* preview = open.Sheet.Preview;
        const QSize size = preview->size();
        // Qt gives the screen size in logical pixels, and the ratio turns it into physical ones:
        // 960 x 540 at a ratio of 2 is 1920 x 1080. The model is built for that size so that it
        // can draw the same picture as the widget.
        const QSize screen = open.Sheet.screen()->geometry().size() * open.Sheet.screen()->devicePixelRatio();
        preview->AdvanceTo(5000);  // the opening cycle ends
        QVERIFY(!preview->Running());
        // With the opening cycle out of the way, a new sequence starts here, and the times in the
        // table below count from this call.
        preview->Refresh(open.Sheet.PreviewedSettings(), PreviewSequence::WithEffects);

        EffectPreview model(screen.width(), screen.height());
        model.TakeSettings(open.Sheet.PreviewedSettings());
        QVERIFY(model.Show(size.width(), size.height()));
        std::vector<QImage> frames;
        auto keep = [&] {
            const ZIsm& p = model.Canvas().Pixels();
            QImage image(p.Width(), p.Height, QImage::Format_BGR888);
            // ReadSpan includes its last column, hence Width() - 1. The rows go one by one through
            // scanLine because QImage pads each to a multiple of four bytes: 117 pixels of 3 bytes
            // are 351, stored as 352.
            for (int y = 0; y < p.Height; ++y) p.ReadSpan(0, p.Width() - 1, y, image.scanLine(y));
            frames.push_back(image);
        };
        // The frames of this first cycle are not kept. It stands for the opening cycle that the
        // widget has already played, so both go into the next two cycles from the same state.
        model.RunCycle();
        model.RunCycle(keep);
        model.RunCycle(keep);
        QCOMPARE(frames.size(), size_t(1000));
        // The times fit one step every 4 ms, 500 steps to a cycle and a second cycle that starts
        // at 2500 ms. So 400 / 4 = 100, 2200 falls in the pause and still shows the last frame,
        // 499, 2600 gives 500 + 100 / 4 = 525, and 4499 gives 500 + 1999 / 4 = 999 in whole
        // numbers. The times rise because the preview is only moved forward.
        const struct {
            double Ms;
            size_t Frame;
        } dues[] = {{1, 0}, {400, 100}, {1500, 375}, {2200, 499}, {2600, 525}, {3999, 874}, {4499, 999}};
        for (const auto& d : dues) {
            preview->AdvanceTo(d.Ms);
            // Images of different formats do not compare equal even when they look the same, so
            // both sides are converted to RGB32 first.
            const QImage shown = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown, frames[d.Frame].convertToFormat(QImage::Format_RGB32));
        }
    }
};

QTEST_MAIN(SettingsSheetTest)
#include "settings_sheet_test.moc"
