/*
 * Implements the pages of the settings sheet, which mirror their controls in member variables. On
 * most pages ReadControls copies controls to members and WriteControls goes the other way; user
 * clicks run ReadControls and, where the preview depends on the value, RefreshPreview after it.
 * The background page instead turns list rows into paths as they are chosen. Its choosers and its
 * sound player are callables that are tested before use, so an empty one does nothing.
 */
#include "settings_pages.h"

#include <cmath>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QSignalBlocker>
#include <QFileDialog>
#include <QButtonGroup>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

#include "background_lists.h"
#include "file_or_folder_dialog.h"
#include "sound_source.h"
#include "colour_swatch.h"
#include "effect_codes.h"
#include "effect_lists.h"
#include "file_list.h"
#include "page_templates.h"
#include "play_interval.h"
#include "settings_sheet.h"
#include "string_table.h"

namespace {
constexpr int kNoClip = 103, kOtherClips = 104, kNoSound = 105, kOtherSounds = 106;
constexpr int kClipFilter = 114, kSoundFilter = 115;
// The entry text takes four values: number, name, width and height.
constexpr int kScreenUnderPointer = 2451, kScreenEntry = 2452;
}  // namespace

// Red is in the lowest byte: 0x0080FF is red 255, green 128, blue 0. The top eight bits are
// ignored.
QColor ColourOfReference(uint32_t colour) { return QColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF); }
// The inverse of ColourOfReference; alpha is dropped, so the top byte is 0.
uint32_t ReferenceOfColour(const QColor& colour) {
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

// ---- common

void CSettingsPage::OnSetActive() {
    // Only a page not yet Shown is filled from its members; one that comes back keeps what its
    // controls hold.
    if (!Shown()) OnInitDialog();
}

bool CSettingsPage::OnKillActive() {
    ReadControls();
    return true;
}

void CSettingsPage::OnOK() { ReadControls(); }

void CSettingsPage::RefreshPreview(bool withEffects) {
    // A page without a sheet drops the request, so it can also work alone.
    if (SettingSheet) SettingSheet->RefreshPreview(withEffects);
}

// ---- view

CPropPageView::CPropPageView() : CSettingsPage(ViewPageTemplate()) {
    ViewSizeGroup = radioGroup(IdViewSmall);
    Title = control<QCheckBox>(IdShowTitle);
    Date = control<QCheckBox>(IdShowDate);
    Memo = control<QCheckBox>(IdShowMemo);
    Time = control<QCheckBox>(IdShowTime);
    ScreenList = control<QComboBox>(IdScreenList);
    // A Screen that is not plugged in now stays as it was until another entry is chosen.
    connect(ScreenList, &QComboBox::activated, this, [this](int index) { Screen = index; });
    // The size changes the preview picture, so it is redrawn, without effects. The check boxes
    // below only update their members.
    connect(ViewSizeGroup, &QButtonGroup::idClicked, this, [this] {
        ReadControls();
        RefreshPreview(false);
    });
    for (QCheckBox* box : {Title, Date, Memo, Time}) connect(box, &QCheckBox::clicked, this, [this] { ReadControls(); });
    // Colours.
    ColourManaged = control<QCheckBox>(IdColourManaged);
    connect(ColourManaged, &QCheckBox::clicked, this, [this] { ReadControls(); });
}

// Screen is left out on purpose: the list may show row 0 in place of a screen that is not
// connected, and reading it back would lose the stored number.
void CPropPageView::ReadControls() {
    WannaShowDate = Date->isChecked();
    WannaShowMemo = Memo->isChecked();
    WannaShowTitle = Title->isChecked();
    ViewSize = CheckedRadio(ViewSizeGroup);
    ShowTime = Time->isChecked();
    ColourManagement = ColourManaged->isChecked();
}

void CPropPageView::WriteControls() {
    Date->setChecked(WannaShowDate != 0);
    Memo->setChecked(WannaShowMemo != 0);
    Title->setChecked(WannaShowTitle != 0);
    SetCheckedRadio(ViewSizeGroup, ViewSize);
    Time->setChecked(ShowTime != 0);
    ColourManaged->setChecked(ColourManagement != 0);
    const QSignalBlocker block(ScreenList);
    ScreenList->clear();
    ScreenList->addItems(ScreenListLabels());
    // Row 0 is the screen under the pointer. With two screens there are three rows, so a stored
    // Screen of 3 shows row 0 while the member stays 3.
    ScreenList->setCurrentIndex(Screen >= 0 && Screen < ScreenList->count() ? Screen : 0);
}

QStringList ScreenListLabels() {
    QStringList labels{QString::fromStdString(LoadString(kScreenUnderPointer))};
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The number in the label, i + 1, is also the row and thus the value of Screen. A geometry of
    // 1280 x 720 at a ratio of 1.5 is shown as 1920 x 1080.
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // The resolution in the screen's own pixels.
        const QSize size = screens[i]->geometry().size() * screens[i]->devicePixelRatio();
        labels << QString::fromStdString(FormatString(kScreenEntry, {std::to_string(i + 1), screens[i]->name().toStdString(),
                                                                     std::to_string(size.width()),
                                                                     std::to_string(size.height())}));
    }
    return labels;
}

// ---- action

CPropPageAction::CPropPageAction() : CSettingsPage(ActionPageTemplate()) {
    SpeedGroup = radioGroup(IdSpeedSlow);
    RepeatGroup = radioGroup(IdRepeatNone);
    OrderGroup = radioGroup(IdOrderName);
    ShuffleBox = control<QCheckBox>(IdShuffle);
    // Seconds with a decimal comma, as Italian is written; a point is taken too.
    IntervalSpin = control<QDoubleSpinBox>(IdIntervalSpin);
    IntervalSpin->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    IntervalSpin->setRange(kMinIntervalMs / 1000.0, kMaxIntervalMs / 1000.0);
    IntervalSpin->setDecimals(2);
    IntervalSpin->setSingleStep(0.5);
    IntervalSpin->setSuffix(QStringLiteral(" s"));
    // Stays disabled until ReadControls or WriteControls finds the custom speed selected.
    IntervalSpin->setEnabled(false);
    for (QButtonGroup* group : {SpeedGroup, RepeatGroup, OrderGroup})
        connect(group, &QButtonGroup::idClicked, this, [this] { ReadControls(); });
    connect(ShuffleBox, &QCheckBox::clicked, this, [this] { ReadControls(); });
    // Unlike the click signals, valueChanged also fires when code sets the value. It is connected
    // last because setRange above may already move the value, and ReadControls would then
    // overwrite members during construction.
    connect(IntervalSpin, &QDoubleSpinBox::valueChanged, this, [this] { ReadControls(); });
}

void CPropPageAction::ReadControls() {
    PlaySpeed = CheckedRadio(SpeedGroup);
    RepeatMode = CheckedRadio(RepeatGroup);
    IntervalSpin->setEnabled(PlaySpeed == kCustomSpeed);
    // Rounded because a decimal such as 2.35 has no exact binary form, and a plain cast could come
    // out 1 ms short. 2.5 s gives 2500.
    IntervalMs = int(std::lround(IntervalSpin->value() * 1000.0));
    // With no button selected the position is -1, which is taken as 0, order by name.
    Order = std::max(0, CheckedRadio(OrderGroup));
    Shuffle = ShuffleBox->isChecked();
}

// Order and Shuffle are written after the spin box. An unblocked valueChanged would run
// ReadControls in between and replace both members with what their controls showed before. The box
// holds two decimals, so 1234 ms is shown as 1.23 and reads back as 1230.
void CPropPageAction::WriteControls() {
    SetCheckedRadio(SpeedGroup, PlaySpeed);
    SetCheckedRadio(RepeatGroup, RepeatMode);
    {
        const QSignalBlocker quiet(IntervalSpin);  // no read-back half-way through
        IntervalSpin->setValue(IntervalMs / 1000.0);
    }
    IntervalSpin->setEnabled(PlaySpeed == kCustomSpeed);
    SetCheckedRadio(OrderGroup, Order);
    ShuffleBox->setChecked(Shuffle != 0);
}

// ---- transition effect

CPropPageTransEffect::CPropPageTransEffect() : CSettingsPage(EffectPageTemplate()) {
    OutDirectionList = control<QComboBox>(IdOutDirectionList);
    OutEffectList = control<QComboBox>(IdOutEffectList);
    InEffectList = control<QComboBox>(IdInEffectList);
    InDirectionList = control<QComboBox>(IdInDirectionList);
    SpeedGroup = radioGroup(IdEffectSlow);
    connect(SpeedGroup, &QButtonGroup::idClicked, this, [this] { ReadControls(); });
    // activated comes from the user's choice only, so filling or selecting from code does not call
    // these handlers.
    connect(InEffectList, &QComboBox::activated, this, &CPropPageTransEffect::InEffectChanged);
    connect(OutEffectList, &QComboBox::activated, this, &CPropPageTransEffect::OutEffectChanged);
    for (QComboBox* list : {InDirectionList, OutDirectionList})
        connect(list, &QComboBox::activated, this, [this] {
            ReadControls();
            RefreshPreview(true);
        });
    MotionBox = control<QCheckBox>(IdMotion);
    MotionGroup = radioGroup(IdMotionGentle);
    // The preview plays the cycles again with the photo moving (or still) between them.
    connect(MotionBox, &QCheckBox::clicked, this, [this] {
        ReadControls();
        RefreshPreview(true);
    });
    connect(MotionGroup, &QButtonGroup::idClicked, this, [this] {
        ReadControls();
        RefreshPreview(true);
    });
}

// InEffect is not set here, because a stored EffectMove has no row in the enter list; only
// InEffectChanged and OutEffectChanged replace that code. The leave list has every effect, so its
// row is the code itself.
void CPropPageTransEffect::ReadControls() {
    EffectSpeed = CheckedRadio(SpeedGroup);
    InDirection = InDirectionList->currentIndex();
    InEffectIndex = InEffectList->currentIndex();
    OutEffect = OutEffectList->currentIndex();
    OutDirection = OutDirectionList->currentIndex();
    const bool strong = CheckedRadio(MotionGroup) == 1;
    // 0 is off, 1 gentle, 2 strong.
    Motion = MotionBox->isChecked() ? (strong ? 2 : 1) : 0;
    for (QAbstractButton* button : MotionGroup->buttons()) button->setEnabled(MotionBox->isChecked());
}

void CPropPageTransEffect::WriteControls() {
    SetCheckedRadio(SpeedGroup, EffectSpeed);
    for (auto [list, value] : {std::pair{InDirectionList, InDirection}, std::pair{InEffectList, InEffectIndex},
                               std::pair{OutEffectList, OutEffect}, std::pair{OutDirectionList, OutDirection}}) {
        const QSignalBlocker block(list);
        // A value outside the list selects nothing, which is also what happens while a list is
        // still empty.
        list->setCurrentIndex(value >= 0 && value < list->count() ? value : -1);
    }
    MotionBox->setChecked(Motion > 0);
    // Off keeps the choice shown: gentle unless strong was chosen.
    if (Motion > 0 || CheckedRadio(MotionGroup) < 0) SetCheckedRadio(MotionGroup, Motion == 2 ? 1 : 0);
    for (QAbstractButton* button : MotionGroup->buttons()) button->setEnabled(Motion > 0);
}

void CPropPageTransEffect::OnInitDialog() {
    InEffectIndex = InEffect;
    // Runs before the fills, which rebuild the lists and make the selections that count.
    // FillEffectList expects the code and does the step down to the row itself, and
    // FillDirectionList may lower the direction member it is given.
    WriteControls();
    // A stored "Movimento" enter effect shows as "[Nessuno]" and keeps its code until the
    // list is used.
    FillEffectList(InEffectList, InEffect, true);
    FillEffectList(OutEffectList, OutEffect, false);
    FillDirectionList(InDirectionList, InEffect, InDirection);
    FillDirectionList(OutDirectionList, OutEffect, OutDirection);
}

// ReadControls has to come first, since it brings the new row into InEffectIndex. Row 4 becomes
// code 5. The direction list is then rebuilt because the number of directions depends on the
// effect, and InDirection is lowered if it no longer fits.
void CPropPageTransEffect::InEffectChanged() {
    ReadControls();
    InEffect = EnterEffectOfIndex(InEffectIndex);
    FillDirectionList(InDirectionList, InEffect, InDirection);
    RefreshPreview(true);
}

void CPropPageTransEffect::OutEffectChanged() {
    ReadControls();
    if (OutEffect == EffectMove) {  // a cross-fade to the next picture leaves nothing to enter
        InEffect = 0;
        InEffectIndex = 0;
        // Writes all the members back, which loses nothing because ReadControls has just refreshed
        // them. The enter directions are then rebuilt for code 0.
        WriteControls();
        FillDirectionList(InDirectionList, 0, InDirection);
    }
    FillDirectionList(OutDirectionList, OutEffect, OutDirection);
    RefreshPreview(true);
}

// ---- background

CPropPageBackground::CPropPageBackground(const std::string& programFolder)
    : CSettingsPage(BackgroundPageTemplate()), ProgramFolder(programFolder) {
    RepeatBox = control<QCheckBox>(IdRepeatSound);
    ShuffleBox = control<QCheckBox>(IdMusicShuffle);
    StopButton = control<QPushButton>(IdStopSound);
    TestButton = control<QPushButton>(IdTestSound);
    SoundList = control<QComboBox>(IdSoundList);
    ClipList = control<QComboBox>(IdClipList);
    // Null if the control is of another class, so each use of Swatch tests it.
    Swatch = qobject_cast<ColourSwatch*>(controlById(IdColourSwatch));
    // Scanned once per page object; files added later are not listed until the page is built
    // again.
    BackgroundLists lists = BuildLists(programFolder);
    ClipFiles = std::move(lists.ClipFiles);
    SoundFiles = std::move(lists.SoundFiles);

    ChooseColour = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, this);
        // getColor returns an invalid colour when the user cancels.
        if (!chosen.isValid()) return std::nullopt;
        return chosen;
    };
    ChooseFile = [this](const QString& pattern, const QString& filter, bool foldersToo) -> std::optional<std::string> {
        return ChooseFileOrFolder(this, QString::fromStdString(ProgramFolder), pattern, filter, foldersToo);
    };

    connect(control<QPushButton>(IdChangeColour), &QPushButton::clicked, this, &CPropPageBackground::ChangeColour);
    connect(ClipList, &QComboBox::activated, this, [this] {
        // Set before the call because BrowseFile clears it when the chooser is cancelled; the
        // preview is then left alone.
        ClipChanged = 1;
        FileListChanged(ClipList, ClipFiles, ClipPath, OtherClipPath, QStringLiteral("*.bmp; *.jpg"), kClipFilter,
                        kNoClip, kOtherClips);
        if (ClipChanged) RefreshPreview(false);
    });
    connect(SoundList, &QComboBox::activated, this, [this] {
        FileListChanged(SoundList, SoundFiles, SoundPath, OtherSoundPath, QStringLiteral("*.wav; *.mid; *.m3u"),
                        kSoundFilter, kNoSound, kOtherSounds);
        // Must follow FileListChanged, since it looks at both the selected row and SoundPath.
        UpdateSoundButtons();
    });
    connect(TestButton, &QPushButton::clicked, this, &CPropPageBackground::TestSound);
    connect(StopButton, &QPushButton::clicked, this, &CPropPageBackground::StopSound);
}

void CPropPageBackground::OnInitDialog() {
    // The other paths start as the current ones, so that an extra row for a file outside the lists
    // has a path to return to.
    OtherClipPath = ClipPath;
    OtherSoundPath = SoundPath;
    FillFileList(ClipList, ClipFiles, ClipPath, kNoClip, kOtherClips);
    FillFileList(SoundList, SoundFiles, SoundPath, kNoSound, kOtherSounds);
    RepeatBox->setChecked(WannaRepeatSound != 0);
    ShuffleBox->setChecked(MusicShuffle != 0);
    UpdateSoundButtons();
    if (Swatch) Swatch->SetColour(ColourOfReference(BGColor));
}

// The colour and the two paths were stored by their handlers as they changed. These two check
// boxes have no handler, so they are read here.
void CPropPageBackground::OnOK() {
    WannaRepeatSound = RepeatBox->isChecked() ? 1 : 0;
    MusicShuffle = ShuffleBox->isChecked() ? 1 : 0;
}

void CPropPageBackground::UpdateSoundButtons() {
    // Row 0 means no sound, which leaves nothing to repeat, test or stop.
    const bool sound = SoundList->currentIndex() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{RepeatBox, TestButton, StopButton}) w->setEnabled(sound);
    // Shuffling means something for a folder or a playlist only.
    const SoundSource source = SoundSourceOf(SoundPath);
    ShuffleBox->setEnabled(sound && (source == SoundSource::Folder || source == SoundSource::Playlist));
}

void CPropPageBackground::ChangeColour() {
    // An empty ChooseColour counts as a cancelled one: BGColor stays and the preview is not
    // redrawn.
    if (const auto chosen = ChooseColour ? ChooseColour(ColourOfReference(BGColor)) : std::nullopt) {
        BGColor = ReferenceOfColour(*chosen);
        RefreshPreview(false);
    }
    if (Swatch) Swatch->SetColour(ColourOfReference(BGColor));
    update();
}

// Maps the chosen row to a path. With three files, row 0 clears it, rows 1 to 3 are files and the
// last row opens the chooser. If there is an extra row it is 4 and the chooser 5; otherwise the
// chooser is 4. That is why the last row is tested before the extra one.
void CPropPageBackground::FileListChanged(QComboBox* list, const std::vector<std::string>& files,
                                          std::string& path, std::string& otherPath, const QString& pattern,
                                          int filterId, int noneId, int otherId) {
    const int entry = list->currentIndex();
    const int n = int(files.size());
    if (entry <= 0) {
        path.clear();
    } else if (entry <= n) {
        path = files[size_t(entry - 1)];
    } else if (entry == list->count() - 1) {
        // Comparing addresses tells which list is being handled: folders are accepted for the
        // sound path and not for the clip path.
        BrowseFile(path, otherPath, pattern, filterId, &path == &SoundPath);
        // Refilled after a cancel too, so that the selection leaves the chooser's row and goes
        // back to the current path.
        FillFileList(list, files, path, noneId, otherId);
    } else {
        // The extra row stays in the list after another file is picked, and otherPath remembers
        // what it stood for.
        path = otherPath;
    }
}

void CPropPageBackground::BrowseFile(std::string& path, std::string& otherPath, const QString& pattern,
                                     int filterId, bool foldersToo) {
    const auto chosen = ChooseFile ? ChooseFile(pattern, QtFileFilter(LoadString(filterId)), foldersToo) : std::nullopt;
    if (!chosen) {
        // Clearing this for a cancelled sound choice has no effect on clips, as the clip handler
        // sets it to 1 before each use.
        ClipChanged = 0;
        return;
    }
    // Both are set, so a chosen file that gets an extra row can be picked again later.
    path = otherPath = *chosen;
}

void CPropPageBackground::TestSound() {
    SoundTried = 1;
    // Stops what is playing first, so that two tests do not overlap.
    StopSound();
    if (PlaySound) PlaySound(SoundPath, true, false);  // the test plays once
}

void CPropPageBackground::StopSound() {
    SoundTried = 1;
    // SoundTried is set even when there is no player to call.
    if (!PlaySound) return;
    // A stop request names a kind of sound instead of a path, so one call is made for each of the
    // two.
    PlaySound("wav", false, false);
    PlaySound("mid", false, false);
}
