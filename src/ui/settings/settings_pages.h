// The four pages of the settings sheet. Each keeps its settings in fields named after
// the ShowSettings fields; the sheet writes them before it runs and reads them after OK.
// A page writes its fields into its controls when it is first shown and reads them back
// whenever a control is used, when it is left and when the sheet is accepted.
#pragma once

#include <QColor>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "property_page.h"

class CPropSheetSetting;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class ColourSwatch;

// What the pages of the sheet share: the way back to the sheet for preview refreshes.
class CSettingsPage : public ZPropertyPage {
    Q_OBJECT
public:
    using ZPropertyPage::ZPropertyPage;
    CPropSheetSetting* SettingSheet = nullptr;

    void OnSetActive() override;
    bool OnKillActive() override;
    void OnOK() override;
    virtual void ReadControls() = 0;
    virtual void WriteControls() = 0;

protected:
    // Runs once, when the page is first shown.
    virtual void OnInitDialog() { WriteControls(); }
    void RefreshPreview(bool withEffects);
};

class CPropPageView : public CSettingsPage {
    Q_OBJECT
public:
    CPropPageView();
    int WannaShowDate = 0, WannaShowMemo = 0, WannaShowTitle = 0;
    int ViewSize = -1;
    int ShowTime = 0;  // dates from the photos' data with the time of day
    int Screen = 0;    // 0 the screen under the pointer, N the system's screen N
    void ReadControls() override;
    void WriteControls() override;
    QComboBox* ScreenList;

private:
    QButtonGroup* ViewSizeGroup;
    QCheckBox *Title, *Date, *Memo, *Time;

public:
    // Colours: ColourManagement 0/1.
    int ColourManagement = 1;

private:
    QCheckBox* ColourManaged;
};

class CPropPageAction : public CSettingsPage {
    Q_OBJECT
public:
    CPropPageAction();
    // PlaySpeed 4 is "Personalizzata": a timed show with IntervalMs (0.5-3600 s).
    static constexpr int kCustomSpeed = 4;
    int PlaySpeed = -1, RepeatMode = -1;
    int IntervalMs = 5000;
    int Order = 0, Shuffle = 0;  // album order (0 by name, 1 by date) and shuffle
    void ReadControls() override;
    void WriteControls() override;

private:
    QButtonGroup *SpeedGroup, *RepeatGroup, *OrderGroup;
    QDoubleSpinBox* IntervalSpin;
    QCheckBox* ShuffleBox;
};

class CPropPageTransEffect : public CSettingsPage {
    Q_OBJECT
public:
    CPropPageTransEffect();
    int EffectSpeed = -1, InDirection = -1, InEffectIndex = -1, OutEffect = -1, OutDirection = -1;
    int InEffect = 0;  // the enter effect code; the enter list has no "Movimento"
    // Pan and zoom: 0 off, 1 gentle, 2 strong; the check box turns it on, the two buttons
    // choose how far (the choice is kept while it is off).
    int Motion = 0;
    void ReadControls() override;
    void WriteControls() override;

    QComboBox *OutDirectionList, *OutEffectList, *InEffectList, *InDirectionList;

protected:
    void OnInitDialog() override;

private:
    void InEffectChanged();
    void OutEffectChanged();
    QButtonGroup* SpeedGroup;
    QCheckBox* MotionBox;
    QButtonGroup* MotionGroup;
};

class CPropPageBackground : public CSettingsPage {
    Q_OBJECT
public:
    explicit CPropPageBackground(const std::string& programFolder);
    uint32_t BGColor = 0;  // 0x00BBGGRR
    std::string ClipPath, OtherClipPath, SoundPath, OtherSoundPath;
    int WannaRepeatSound = 0;
    int MusicShuffle = 0;  // the tracks of a folder or playlist shuffled
    int SoundTried = 0;
    std::vector<std::string> ClipFiles, SoundFiles;
    int ClipChanged = 0;

    // The program's sound: path, start (false stops), repeat.
    std::function<void(const std::string&, bool, bool)> PlaySound;
    // The colour and file choosers; the platform's dialogs unless replaced (tests).
    std::function<std::optional<QColor>(const QColor& initial)> ChooseColour;
    // `foldersToo`: a folder may be chosen as well as a file (the sounds: a folder of music).
    std::function<std::optional<std::string>(const QString& pattern, const QString& filter, bool foldersToo)> ChooseFile;

    void ReadControls() override {}
    void WriteControls() override {}
    void OnOK() override;
    void UpdateSoundButtons();

    QComboBox *ClipList, *SoundList;
    QCheckBox *RepeatBox, *ShuffleBox;
    QPushButton *TestButton, *StopButton;
    ColourSwatch* Swatch;

protected:
    void OnInitDialog() override;

private:
    void ChangeColour();
    void FileListChanged(QComboBox* list, const std::vector<std::string>& files, std::string& path,
                         std::string& otherPath, const QString& pattern, int filterId, int noneId, int otherId);
    void BrowseFile(std::string& path, std::string& otherPath, const QString& pattern, int filterId, bool foldersToo);
    void TestSound();
    void StopSound();
    std::string ProgramFolder;
};

// The view page's screens: "Schermo sotto il puntatore", then "N. name (width × height)"
// for each of the system's screens, in its order, the size in the screen's pixels.
QStringList ScreenListLabels();

// 0x00BBGGRR and back.
QColor ColourOfReference(uint32_t colour);
uint32_t ReferenceOfColour(const QColor& colour);
