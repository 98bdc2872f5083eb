/*
 * Describes the four settings pages as tables of controls: identifier, kind, text, left, top,
 * width, height and, for some, a style. Each function builds its table on the first call and
 * returns a reference to the same object from then on. The order of radio buttons matters, because
 * the pages store a button's position in its group and not its identifier.
 */
#include "page_templates.h"

// Every page has the same size, so the sheet's tabs fit them all.
namespace {
// Right-hand boxes start at 127 and are 105 wide, so they end at 232 and leave the same margin of
// 10 as on the left. Combo box heights go past the page: the screen list runs from 104 to 204.
constexpr int kPageWidth = 242, kPageHeight = 140;
using enum ControlKind;
// Marks the first radio button of a group, which has position 0; the buttons after it count on
// from there.
constexpr unsigned kGroupStart = ControlStyle::GroupStart;
}  // namespace

// ViewSize is 0 for "Ridotta" up to 3 for "Originale", so moving these rows would change what a
// value means. The check boxes are found by identifier and may move freely. The screen list is
// filled by the page's WriteControls.
const DialogTemplate& ViewPageTemplate() {
    static const DialogTemplate t{106, kPageWidth, kPageHeight, "Visualizzazione", {
        {IdViewSizeGroupBox, GroupBox, "Dimensione", 10, 10, 105, 82},
        {IdViewSmall, RadioButton, "Ridotta", 22, 26, 70, 10, kGroupStart},
        {IdViewMedium, RadioButton, "Media", 22, 41, 70, 10},
        {IdViewLarge, RadioButton, "Ingrandita", 22, 56, 70, 10},
        {IdViewOwn, RadioButton, "Originale", 22, 71, 70, 10},
        {IdTextGroupBox, GroupBox, "Mostra testo", 127, 10, 105, 82},
        {IdShowTitle, CheckBox, "Titolo", 139, 26, 70, 10},
        {IdShowDate, CheckBox, "Data", 139, 41, 70, 10},
        {IdShowMemo, CheckBox, "Memo", 139, 56, 70, 10},
        {IdShowTime, CheckBox, "Ora", 139, 71, 70, 10},
        {IdScreenLabel, StaticText, "Schermo", 10, 106, 40, 9},
        {IdScreenList, ComboBox, "", 52, 104, 180, 100},
        // Colours.
        {IdColourManaged, CheckBox, "Colori fedeli al profilo della foto", 10, 122, 222, 10},
    }};
    return t;
}

// The position of "Personalizzata", 4, has to match kCustomSpeed, which the page compares with to
// enable the interval box. Speed, repetition and order are separate groups, so each needs its own
// kGroupStart.
const DialogTemplate& ActionPageTemplate() {
    static const DialogTemplate t{138, kPageWidth, kPageHeight, "Azione", {
        {IdSpeedGroupBox, GroupBox, "Velocità", 10, 10, 105, 110},
        // Values are positions in the group: "Manuale" is 3 with the lowest identifier.
        {IdSpeedSlow, RadioButton, "Lenta", 22, 26, 70, 10, kGroupStart},
        {IdSpeedMedium, RadioButton, "Media", 22, 41, 70, 10},
        {IdSpeedFast, RadioButton, "Veloce", 22, 56, 70, 10},
        {IdSpeedManual, RadioButton, "Manuale", 22, 71, 70, 10},
        {IdSpeedCustom, RadioButton, "Personalizzata", 22, 86, 86, 10},
        {IdIntervalSpin, SpinBox, "", 34, 100, 60, 13},
        {IdRepeatGroupBox, GroupBox, "Ripetizione", 127, 10, 105, 52},
        {IdRepeatNone, RadioButton, "Nessuna", 139, 26, 70, 10, kGroupStart},
        {IdRepeatAll, RadioButton, "Tutte", 139, 41, 70, 10},
        {IdOrderGroupBox, GroupBox, "Ordine", 127, 66, 105, 54},
        {IdOrderName, RadioButton, "Per nome", 139, 78, 70, 10, kGroupStart},
        {IdOrderDate, RadioButton, "Per data", 139, 91, 70, 10},
        {IdShuffle, CheckBox, "Casuale", 139, 105, 70, 10},
    }};
    return t;
}

// The four combo boxes start empty and are filled by FillEffectList and FillDirectionList. The
// motion buttons have positions 0 and 1; the page adds one when the check box is ticked and stores
// 0 when it is not.
const DialogTemplate& EffectPageTemplate() {
    static const DialogTemplate t{137, kPageWidth, kPageHeight, "Effetto transizione", {
        {IdEffectHeading, StaticText, "Effetto", 46, 12, 110, 9},
        {IdDirectionHeading, StaticText, "Direzione", 160, 12, 74, 9},
        {IdEnterLabel, StaticText, "Ingresso", 8, 27, 36, 9},
        {IdInEffectList, ComboBox, "", 46, 25, 110, 120},
        {IdInDirectionList, ComboBox, "", 160, 25, 74, 100},
        {IdLeaveLabel, StaticText, "Uscita", 8, 47, 36, 9},
        {IdOutEffectList, ComboBox, "", 46, 45, 110, 120},
        {IdOutDirectionList, ComboBox, "", 160, 45, 74, 100},
        {IdEffectSpeedGroupBox, GroupBox, "Velocità ", 8, 72, 226, 34},
        {IdEffectSlow, RadioButton, "Lento", 22, 87, 50, 10, kGroupStart},
        {IdEffectMedium, RadioButton, "Medio", 98, 87, 50, 10},
        {IdEffectFast, RadioButton, "Veloce", 174, 87, 50, 10},
        // Pan and zoom: on or off, and how far (values 1 and 2 by position, after "off").
        {IdMotion, CheckBox, "Zoom e panoramica", 8, 116, 84, 10},
        {IdMotionGentle, RadioButton, "Leggero", 98, 116, 50, 10, kGroupStart},
        {IdMotionStrong, RadioButton, "Forte", 174, 116, 50, 10},
    }};
    return t;
}

// The sound list and its label share the numbers 1069 and 1070 with two check boxes of the view
// page. Identifiers are therefore unique within a page only, and a control must be looked up
// through its own page.
const DialogTemplate& BackgroundPageTemplate() {
    static const DialogTemplate t{139, kPageWidth, kPageHeight, "Sfondo", {
        {IdColourGroupBox, GroupBox, "Colore", 8, 8, 226, 34},
        {IdColourSwatch, ColourSwatch, "", 20, 21, 70, 14},
        {IdChangeColour, PushButton, "Modifica...", 162, 21, 60, 14},
        {IdClipLabel, StaticText, "Clip", 8, 55, 30, 9},
        {IdClipList, ComboBox, "", 40, 53, 194, 100},
        {IdSoundLabel, StaticText, "Suono", 8, 75, 30, 9},
        {IdSoundList, ComboBox, "", 40, 73, 194, 100},
        {IdRepeatSound, CheckBox, "Ripetizione", 40, 93, 80, 10},
        {IdTestSound, PushButton, "Test suono", 40, 111, 90, 14},
        {IdStopSound, PushButton, "Interruzione suono", 138, 111, 96, 14},
        {IdMusicShuffle, CheckBox, "Ordine casuale", 138, 93, 96, 10},
    }};
    return t;
}
