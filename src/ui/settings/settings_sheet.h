// The settings sheet: the pages view, action, transition effect and background, and to
// their right the live preview of the chosen view size, background and effects.
#pragma once

#include <QRect>
#include <functional>
#include <string>

#include "property_sheet.h"
#include "show_platform.h"
#include "show_settings.h"

class CEffectPreview;
class CPropPageAction;
class CPropPageBackground;
class CPropPageTransEffect;
class CPropPageView;
struct PreviewSettings;

// The sheet's width widened by a third, and where the preview frame lies in the strip that
// adds, for a sheet of w x h pixels.
int WidenedSheetWidth(int w);
QRect PreviewFrameRect(int w, int h);

class CPropSheetSetting : public ZPropertySheet {
    Q_OBJECT
public:
    // ownedByShow false: no show window behind the sheet; it is centred on the screen
    // under the pointer instead of over its owner.
    CPropSheetSetting(int captionId, QWidget* owner, int startPage, const std::string& programFolder,
                      bool ownedByShow = true);

    void SetFields(const ShowSettings& settings);
    // `settings` with the page fields in place of the fields the sheet edits.
    ShowSettings Fields(const ShowSettings& settings) const;

    // The pages ask for this when a setting the preview shows has changed.
    void RefreshPreview(bool withEffects);
    PreviewSettings PreviewedSettings() const;

    CPropPageView* View;
    CPropPageAction* Action;
    CPropPageTransEffect* Effect;
    CPropPageBackground* Background;
    QWidget* PreviewFrame = nullptr;
    CEffectPreview* Preview = nullptr;

protected:
    void OnInitDialog() override;

private:
    bool OwnedByShow;
};

// Runs the sheet modally on `settings`, opened at `startPage`. playSound(path, start,
// repeat) plays or stops the background sound through the program's sound.
ShowPlatform::SheetResult RunSettingsSheet(QWidget* owner, const ShowSettings& settings, int startPage,
                                           bool ownedByShow, const std::string& programFolder,
                                           std::function<void(const std::string& path, bool start, bool repeat)>
                                               playSound);
