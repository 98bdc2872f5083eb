// The real settings sheet opened from the control bar in the middle of a running show:
// what the user changes in it reaches the show through OK, and cancel changes nothing.
#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "effect_codes.h"
#include "settings_pages.h"
#include "page_templates.h"
#include "settings_sheet.h"
#include "show/show_fixture.h"

namespace {
// The fake platform of the show tests, whose settings sheet is the program's own: `Act`
// runs on the open sheet, then it closes.
class SheetPlatform : public FakePlatform {
public:
    // The timer is queued before the sheet opens, so its lambda runs inside the sheet's own modal
    // loop, when the active modal widget is the sheet. This call returns only once the sheet has
    // closed, so an `Act` has to end in accept() or reject().
    SheetResult RunSettingsSheet(const ShowSettings& settings, int startPage, bool ownedByShow) override {
        Dialog("settings");
        QTimer::singleShot(0, [this] {
            auto* sheet = qobject_cast<CPropSheetSetting*>(QApplication::activeModalWidget());
            ASSERT_TRUE(sheet);
            // Step and phase are taken before `Act` changes anything, so a test can compare them
            // with the values after the sheet. -1 means that no core was set.
            AtOpen = Core ? Core->EffectStep : -1;
            PhaseAtOpen = Core ? Core->Phase : -1;
            Act(*sheet);
        });
        return ::RunSettingsSheet(nullptr, settings, startPage, ownedByShow, Folder, [](const std::string&, bool, bool) {});
    }
    std::function<void(CPropSheetSetting&)> Act;
    std::string Folder = "/nonexistent/";
    int AtOpen = -1, PhaseAtOpen = -1;
};

// Runs a real show over three generated pictures in a temporary folder, with a settings file
// beside them. A test scripts the button press, sets `Act`, then calls Tick() once and looks at
// the core and at the file.
class SheetInShowTest : public testing::Test {
public:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/sheetshowXXXXXX";
        dir = mkdtemp(pattern);
        dir += "/";
        std::ofstream list(dir + "album.lst");
        for (int i = 0; i < 3; ++i) {
            ZIsm picture;
            picture.Create(1, 200 + 20 * i, 150, 0, nullptr, 0, 0, kStoreAny);
            picture.Fill(kColours[i], 0);
            const std::string path = dir + "p" + std::to_string(i) + ".bmp";
            SaveBmp(picture, path);
            list << "!" << path << "\n@Slide " << i << "\n";
        }
        // The list must be flushed to disk before LoadList reads it. The temporary stream for the
        // settings file closes at the end of its own statement.
        list.close();
        std::ofstream(dir + "Brisu.ini") << kWipes;
        slides = std::make_unique<SlideList>(dir, "Brisu", platform);
        ASSERT_TRUE(slides->LoadList(dir + "album.lst"));
        core = std::make_unique<ShowCore>(*slides, platform, dir + "Brisu.ini", ExecutableFolder());
        // Set before the show starts, so the platform can already read the core's step and phase
        // if a sheet opens.
        platform.Core = core.get();
        ASSERT_TRUE(
            slides->CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return core.get(); }));
        ASSERT_TRUE(slides->StartShow());
    }
    void Tick() { core->OnTimer(kAdvanceTimer); }
    std::string IniText() const {
        std::ifstream file(dir + "Brisu.ini");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Runs before the fixture's members are destroyed, so the slides and the core still exist when
    // their folder goes.
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    // The bar's settings button, pressed and released at the `after`-th pump from now.
    void OpenSheetAtPump(int after) {
        // Counted from the pumps already made, so those used up by starting the show do not shift
        // the press.
        platform.Script[platform.Pumps + after] = {
            PendingInput{PendingInput::LeftButtonDown, 0, PendingInput::BarControl, CommandSettings},
            PendingInput{PendingInput::LeftButtonUp, 0, PendingInput::BarControl, CommandSettings}};
    }

    // Destroyed in reverse order: the core goes first, then the slides, then the platform, because
    // the later ones were built on references to the earlier ones.
    std::string dir;
    SheetPlatform platform;
    std::unique_ptr<SlideList> slides;
    std::unique_ptr<ShowCore> core;
};

// Aims 6 pixels from the left edge at half height, on the indicator. A radio button ignores clicks
// beyond its indicator and text, and the default point, the centre, can lie there.
void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }
}  // namespace

TEST_F(SheetInShowTest, ANewViewSizeMidEffectRescalesThePictures) {
    ASSERT_EQ(core->Composition->Width(), 160);  // view size 1 on 240 rows, 200 x 150
    OpenSheetAtPump(5);
    platform.Act = [](CPropSheetSetting& sheet) {
        sheet.SetActivePage(0);
        Click(sheet.View->findChild<QRadioButton*>(QStringLiteral("control%1").arg(IdViewLarge)));
        sheet.accept();
    };
    Tick();
    EXPECT_EQ(platform.Dialogs, std::vector<std::string>{"settings"});
    EXPECT_EQ(platform.PhaseAtOpen, 2);
    EXPECT_EQ(core->Settings.ViewSize, 2);
    // Reading the file afresh shows that OK also saved the value, not only changed it in memory.
    EXPECT_EQ(ReadSettings(dir + "Brisu.ini").ViewSize, 2);
    EXPECT_EQ(core->CurrentPicture->Width(), 216);  // 240 x 9 / 10 rows for the longer side
    EXPECT_EQ(core->SettingsPage, 0);
}

TEST_F(SheetInShowTest, ANewLeaveEffectDuringTheLeavePhaseStartsItOver) {
    OpenSheetAtPump(5);
    std::vector<int> steps;
    platform.Act = [](CPropSheetSetting& sheet) {
        sheet.SetActivePage(2);
        QComboBox* out = sheet.Effect->OutEffectList;
        out->setCurrentIndex(EffectDissolve);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the test emits it itself.
        emit out->activated(EffectDissolve);
        sheet.accept();
    };
    // One pump after the button press, so this samples the first step count seen once the sheet
    // has closed.
    platform.Hook[platform.Pumps + 6] = [&] { steps.push_back(core->EffectStep); };
    Tick();
    EXPECT_EQ(core->Settings.OutEffect, int(EffectDissolve));
    EXPECT_EQ(ReadSettings(dir + "Brisu.ini").OutEffect, int(EffectDissolve));
    EXPECT_EQ(core->SettingsPage, 2);
    EXPECT_EQ(platform.PhaseAtOpen, 2);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_LT(steps[0], platform.AtOpen);  // the leave effect began again
    EXPECT_EQ(slides->CurrentIndex, 1);
}

TEST_F(SheetInShowTest, CancelChangesNothing) {
    OpenSheetAtPump(5);
    const ShowSettings before = core->Settings;
    const std::string ini = IniText();
    platform.Act = [](CPropSheetSetting& sheet) {
        // A control is really changed before the reject; without that the test would pass even if
        // cancel applied the fields.
        Click(sheet.View->findChild<QRadioButton*>(QStringLiteral("control%1").arg(IdViewSmall)));
        sheet.reject();
    };
    Tick();
    EXPECT_EQ(platform.Dialogs.size(), 1u);
    EXPECT_EQ(core->Settings, before);
    EXPECT_EQ(IniText(), ini);
    EXPECT_EQ(core->CurrentPicture->Width(), 160);
}

int main(int argc, char** argv) {
    // Qt needs the application object before any widget is made, and it has to outlive all the
    // tests.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
