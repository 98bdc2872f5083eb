/*
 * Carries the show's settings into the four pages' fields, runs the sheet modally, and carries the
 * fields back when it is accepted. RunSettingsSheet sets the order: SetFields comes before exec,
 * because OnInitDialog picks the screen and starts the preview from the fields, and Fields comes
 * after it. While the sheet runs, the page fields are the one current state. RefreshPreview turns
 * them into a PreviewSettings for the preview widget, and the caller's ShowSettings stays
 * untouched.
 */
#include "settings_sheet.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "effect_preview_widget.h"
#include "play_interval.h"
#include "settings_pages.h"

// Integer division drops the remainder: a sheet 400 wide becomes 533, so the strip for the preview
// is 133 wide.
int WidenedSheetWidth(int w) { return w + w / 3; }

// Takes the size from before the widening, since the frame starts at x = w, where the added strip
// begins. For 400 x 400 it gives left 400, top 90, right 516 and bottom 256, so a frame of 116 x
// 166 that ends short of the strip's right edge at 533.
QRect PreviewFrameRect(int w, int h) {
    // Left, top, right and bottom (exclusive), each division truncated.
    const int left = w, top = 9 * h / 40, right = w + 7 * w / 24, bottom = 9 * h / 40 + 5 * h / 12;
    return QRect(left, top, right - left, bottom - top);
}

CPropSheetSetting::CPropSheetSetting(int captionId, QWidget* owner, int startPage, const std::string& programFolder,
                                     bool ownedByShow)
    : ZPropertySheet(captionId, owner, startPage), OwnedByShow(ownedByShow) {
    View = new CPropPageView;
    Action = new CPropPageAction;
    Effect = new CPropPageTransEffect;
    Background = new CPropPageBackground(programFolder);
    for (CSettingsPage* page : std::initializer_list<CSettingsPage*>{View, Action, Effect, Background}) {
        AddPage(page);
        page->SettingSheet = this;
    }
}

// Must run before the sheet opens, as the pages write these fields into their controls when first
// shown.
void CPropSheetSetting::SetFields(const ShowSettings& s) {
    View->ViewSize = s.ViewSize;
    View->WannaShowTitle = s.WannaShowTitle;
    View->WannaShowDate = s.WannaShowDate;
    View->WannaShowMemo = s.WannaShowMemo;
    View->Screen = s.Screen;
    Action->PlaySpeed = s.PlaySpeed;
    Action->RepeatMode = s.RepeatMode;
    // Free intervals, album order and shuffle, the time of day.
    if (s.IntervalMs > 0 && s.PlaySpeed != 3) Action->PlaySpeed = CPropPageAction::kCustomSpeed;
    // An interval above 0 selects the custom entry: speed 1 with 7000 ms shows as kCustomSpeed
    // with 7000. Speed 3 stays 3 but keeps its interval here. Without a free interval, the field
    // starts from the one that belongs to the speed.
    Action->IntervalMs = s.IntervalMs > 0 ? s.IntervalMs : SpeedIntervalMs(s.PlaySpeed);
    Action->Order = s.Order;
    Action->Shuffle = s.Shuffle;
    View->ShowTime = s.ShowTime;
    Effect->EffectSpeed = s.EffectSpeed;
    Effect->InEffect = s.InEffect;
    Effect->InDirection = s.InDirection;
    Effect->OutEffect = s.OutEffect;
    Effect->OutDirection = s.OutDirection;
    Effect->Motion = s.Motion;
    Background->BGColor = s.BGColor;
    Background->ClipPath = s.ClipPath;
    Background->SoundPath = s.SoundPath;
    Background->WannaRepeatSound = s.WannaRepeatSound;
    Background->MusicShuffle = s.MusicShuffle;
    View->ColourManagement = s.ColourManagement;
}

// Expects the same settings that SetFields was given: the test for an unchanged interval compares
// against them, and whatever the sheet does not edit is copied from them.
ShowSettings CPropSheetSetting::Fields(const ShowSettings& settings) const {
    ShowSettings s = settings;
    s.ViewSize = View->ViewSize;
    s.WannaShowTitle = View->WannaShowTitle;
    s.WannaShowDate = View->WannaShowDate;
    s.WannaShowMemo = View->WannaShowMemo;
    s.Screen = View->Screen;
    s.PlaySpeed = Action->PlaySpeed;
    s.RepeatMode = Action->RepeatMode;
    // "Personalizzata" keeps the nearest speed for older readers; one of the three speeds
    // drops the free interval; "Manuale" leaves it for a later timed show.
    if (Action->PlaySpeed == CPropPageAction::kCustomSpeed) {
        const int32_t ms = std::clamp(Action->IntervalMs, kMinIntervalMs, kMaxIntervalMs);
        // An interval left as it was keeps the speed the file gave with it.
        const bool same = ms == settings.IntervalMs && settings.PlaySpeed >= 0 && settings.PlaySpeed <= 2;
        // kCustomSpeed itself is never stored. Settings that came with speed 1 and 7000 ms go back
        // as 1 and 7000 if the interval was left alone; changed to 8000, the speed is worked out
        // afresh from 8000.
        s.PlaySpeed = same ? settings.PlaySpeed : NearestPlaySpeed(ms);
        s.IntervalMs = ms;
    } else if (Action->PlaySpeed >= 0 && Action->PlaySpeed <= 2) {
        // Zero means no free interval; a value left above 0 would make SetFields show the custom
        // entry again next time.
        s.IntervalMs = 0;
    }
    s.Order = Action->Order;
    s.Shuffle = Action->Shuffle;
    s.ShowTime = View->ShowTime;
    s.EffectSpeed = Effect->EffectSpeed;
    s.InEffect = Effect->InEffect;
    s.InDirection = Effect->InDirection;
    s.OutEffect = Effect->OutEffect;
    s.OutDirection = Effect->OutDirection;
    // An out-of-range value leaves the incoming Motion as it was, whereas the preview clamps it,
    // so 3 previews as 2.
    if (Effect->Motion >= 0 && Effect->Motion <= 2) s.Motion = Effect->Motion;
    s.BGColor = Background->BGColor;
    s.ClipPath = Background->ClipPath;
    s.SoundPath = Background->SoundPath;
    s.WannaRepeatSound = Background->WannaRepeatSound;
    s.MusicShuffle = Background->MusicShuffle;
    s.ColourManagement = View->ColourManagement;
    return s;
}

PreviewSettings CPropSheetSetting::PreviewedSettings() const {
    PreviewSettings p;
    p.ViewSize = View->ViewSize;
    p.InEffect = Effect->InEffect;
    p.InDirection = Effect->InDirection;
    p.OutEffect = Effect->OutEffect;
    p.OutDirection = Effect->OutDirection;
    p.BGColor = Background->BGColor;
    p.ClipPath = Background->ClipPath;
    p.Motion = std::clamp(Effect->Motion, 0, 2);
    return p;
}

void CPropSheetSetting::RefreshPreview(bool withEffects) {
    // Preview is null until OnInitDialog has built it, so earlier requests from the pages do
    // nothing.
    if (Preview) Preview->Refresh(PreviewedSettings(), withEffects ? PreviewSequence::WithEffects : PreviewSequence::Still);
}

void CPropSheetSetting::OnInitDialog() {
    // Measured before Widen, because PreviewFrameRect places the frame by the old width.
    const int w = width(), h = height();
    Widen(WidenedSheetWidth(w) - w);
    QScreen* screen = nullptr;
    QRect over;
    if (OwnedByShow && parentWidget()) {
        over = parentWidget()->window()->geometry();
        screen = parentWidget()->screen();
    } else {
        // The settings' screen, else the one under the pointer.
        const QList<QScreen*> screens = QGuiApplication::screens();
        // Screen counts from 1 and the list from 0. Zero, or a number beyond the connected
        // screens, such as 2 with a single screen, falls through to the pointer's screen and then
        // to the primary one.
        if (View->Screen >= 1 && View->Screen <= screens.size()) screen = screens[View->Screen - 1];
        if (!screen) screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) over = screen->availableGeometry();
    }
    if (over.isValid()) {  // the window's frame is not known before it shows: centre its client area
        // size() already includes the added strip, so the sheet is centred together with its
        // preview.
        QRect r(QPoint(0, 0), size());
        r.moveCenter(over.center());
        setGeometry(r);
    }
    PreviewFrame = new QWidget(this);
    PreviewFrame->setGeometry(PreviewFrameRect(w, h));
    PreviewFrame->show();
    // Qt gives the geometry in device-independent pixels; the ratio turns it into real ones, so
    // 1280 x 720 at 1.5 becomes 1920 x 1080.
    const QSize screenSize = screen ? screen->geometry().size() * screen->devicePixelRatio() : QSize(1920, 1080);
    Preview = new CEffectPreview(PreviewFrame, screenSize, PreviewedSettings());
    Preview->show();
    // The first enter effect plays while the sheet opens.
    Preview->Refresh(PreviewedSettings(), PreviewSequence::Opening);
}

ShowPlatform::SheetResult RunSettingsSheet(QWidget* owner, const ShowSettings& settings, int startPage,
                                           bool ownedByShow, const std::string& programFolder,
                                           std::function<void(const std::string& path, bool start, bool repeat)>
                                               playSound) {
    CPropSheetSetting sheet(102, owner, startPage, programFolder, ownedByShow);
    sheet.SetFields(settings);
    // Set before exec, since the background page can call it only while the sheet is running.
    sheet.Background->PlaySound = std::move(playSound);
    ShowPlatform::SheetResult result;
    result.Accepted = sheet.exec() == QDialog::Accepted;
    result.LastPage = sheet.LastActivePage();
    // Reported after a cancel too, when the settings go back unchanged, so the caller still learns
    // that a sound was tried.
    result.SoundTried = sheet.Background->SoundTried != 0;
    result.Settings = result.Accepted ? sheet.Fields(settings) : settings;
    return result;
}
