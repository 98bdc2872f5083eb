#include "page_templates.h"

// Every page has the same size, so the sheet's tabs fit them all.
namespace {
constexpr int kPageWidth = 212, kPageHeight = 140;
using enum ControlKind;
constexpr unsigned kGroupStart = ControlStyle::GroupStart;
}  // namespace

const DialogTemplate& ViewPageTemplate() {
    static const DialogTemplate t{106, kPageWidth, kPageHeight, "Visualizzazione", {
        {IdViewSizeGroupBox, GroupBox, "Dimensione", 10, 10, 90, 82},
        {IdViewSmall, RadioButton, "Ridotta", 22, 26, 70, 10, kGroupStart},
        {IdViewMedium, RadioButton, "Media", 22, 41, 70, 10},
        {IdViewLarge, RadioButton, "Ingrandita", 22, 56, 70, 10},
        {IdViewOwn, RadioButton, "Originale", 22, 71, 70, 10},
        {IdTextGroupBox, GroupBox, "Mostra testo", 112, 10, 90, 82},
        {IdShowTitle, CheckBox, "Titolo", 124, 26, 70, 10},
        {IdShowDate, CheckBox, "Data", 124, 41, 70, 10},
        {IdShowMemo, CheckBox, "Memo", 124, 56, 70, 10},
    }};
    return t;
}

const DialogTemplate& ActionPageTemplate() {
    static const DialogTemplate t{138, kPageWidth, kPageHeight, "Azione", {
        {IdSpeedGroupBox, GroupBox, "Velocità", 10, 10, 90, 82},
        // Values are positions in the group: "Manuale" is 3 with the lowest identifier.
        {IdSpeedSlow, RadioButton, "Lenta", 22, 26, 70, 10, kGroupStart},
        {IdSpeedMedium, RadioButton, "Media", 22, 41, 70, 10},
        {IdSpeedFast, RadioButton, "Veloce", 22, 56, 70, 10},
        {IdSpeedManual, RadioButton, "Manuale", 22, 71, 70, 10},
        {IdRepeatGroupBox, GroupBox, "Ripetizione", 112, 10, 90, 52},
        {IdRepeatNone, RadioButton, "Nessuna", 124, 26, 70, 10, kGroupStart},
        {IdRepeatAll, RadioButton, "Tutte", 124, 41, 70, 10},
    }};
    return t;
}

const DialogTemplate& EffectPageTemplate() {
    static const DialogTemplate t{137, kPageWidth, kPageHeight, "Effetto transizione", {
        {IdEffectHeading, StaticText, "Effetto", 50, 12, 80, 9},
        {IdDirectionHeading, StaticText, "Direzione", 136, 12, 68, 9},
        {IdEnterLabel, StaticText, "Ingresso", 8, 27, 40, 9},
        {IdInEffectList, ComboBox, "", 50, 25, 80, 120},
        {IdInDirectionList, ComboBox, "", 136, 25, 68, 100},
        {IdLeaveLabel, StaticText, "Uscita", 8, 47, 40, 9},
        {IdOutEffectList, ComboBox, "", 50, 45, 80, 120},
        {IdOutDirectionList, ComboBox, "", 136, 45, 68, 100},
        {IdEffectSpeedGroupBox, GroupBox, "Velocità ", 8, 72, 196, 34},
        {IdEffectSlow, RadioButton, "Lento", 20, 87, 50, 10, kGroupStart},
        {IdEffectMedium, RadioButton, "Medio", 85, 87, 50, 10},
        {IdEffectFast, RadioButton, "Veloce", 150, 87, 50, 10},
    }};
    return t;
}

const DialogTemplate& BackgroundPageTemplate() {
    static const DialogTemplate t{139, kPageWidth, kPageHeight, "Sfondo", {
        {IdColourGroupBox, GroupBox, "Colore", 8, 8, 196, 34},
        {IdColourSwatch, ColourSwatch, "", 20, 21, 70, 14},
        {IdChangeColour, PushButton, "Modifica...", 134, 21, 60, 14},
        {IdClipLabel, StaticText, "Clip", 8, 55, 30, 9},
        {IdClipList, ComboBox, "", 40, 53, 164, 100},
        {IdSoundLabel, StaticText, "Suono", 8, 75, 30, 9},
        {IdSoundList, ComboBox, "", 40, 73, 164, 100},
        {IdRepeatSound, CheckBox, "Ripetizione", 40, 93, 80, 10},
        {IdTestSound, PushButton, "Test suono", 40, 111, 78, 14},
        {IdStopSound, PushButton, "Interruzione suono", 124, 111, 80, 14},
    }};
    return t;
}
