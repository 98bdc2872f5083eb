/*
 * Holds the layouts of three dialogs as constant tables in dialog units. Each function builds its
 * table on the first call and returns the same object from then on, which suits forms that keep
 * pointers into it. The order of the rows matters: it is the order of creation, and so of stacking
 * and of the Tab key.
 */
#include "dialog_templates.h"

namespace S = ControlStyle;
using enum ControlKind;

const DialogTemplate& AboutTemplate() {
    static const DialogTemplate t{
        100,
        162,
        81,
        "Informazioni su Olvanu! Tandiro",
        {
            {-1, Icon, "", 7, 19, 20, 20},
            {IdAboutText, StaticText, "Olvanu! Tandiro versione ", 40, 14, 115, 8, S::NoFocus},
            {-1, StaticText, "Presentazione di foto a tutto schermo", 40, 30, 115, 16, S::NoFocus},
            {IdOk, DefaultButton, "OK", 64, 60, 32, 14},
        }};
    return t;
}

// Rows are not in left-to-right order: 1031 at x = 171 and 1077 at x = 7 come last, so Tab reaches
// them after the others. The page and count fields are read-only and are filled by code.
const DialogTemplate& ControlBarTemplate() {
    static const DialogTemplate t{
        134,
        390,
        16,
        "",
        {
            {1020, PushButton, "Esci", 30, 2, 20, 12},
            {1029, PushButton, "Nascondi", 51, 2, 36, 12},
            {1021, PushButton, "Impostazione in corso...", 89, 2, 80, 12},
            {1022, OwnerDrawButton, "<<", 219, 2, 22, 12},
            {1024, OwnerDrawButton, ">", 243, 2, 22, 12},
            {1023, OwnerDrawButton, ">>", 267, 2, 22, 12},
            {IdBarPageLabel, StaticText, "Pagina", 297, 4, 26, 8, S::NoFocus},
            {IdBarPage, Edit, "", 326, 2, 18, 12, S::ReadOnly | S::Centred | S::Digits},
            {IdBarSlash, StaticText, " /", 345, 4, 8, 8, S::NoFocus},
            {IdBarCount, Edit, "", 353, 2, 18, 12, S::ReadOnly | S::Centred | S::Digits},
            {1031, PushButton, "Salva foto...", 171, 2, 44, 12},
            {1077, OwnerDrawButton, "", 7, 2, 12, 12},
        }};
    return t;
}

// The group box comes first so that the radio buttons lie above it. Right edges meet at 213 (7 +
// 206, 171 + 42, 163 + 50), which leaves a margin of 7 in the width of 220.
const DialogTemplate& SaveTemplate() {
    static const DialogTemplate t{
        136,
        220,
        96,
        "Salva foto",
        {
            {IdSaveGroup, GroupBox, "Immagine/i da salvare", 7, 7, 206, 30},
            {IdSaveWhich, RadioButton, "Questa", 20, 19, 70, 10, S::GroupStart},
            {IdSaveAll, RadioButton, "Tutte", 110, 19, 70, 10},
            {IdSaveLabel, StaticText, "Salva nella directory: ", 7, 44, 150, 8, S::NoFocus},
            {IdSaveFolder, Edit, "", 7, 55, 160, 12},
            {IdSaveBrowse, PushButton, "Sfoglia..", 171, 54, 42, 14},
            {IdOk, DefaultButton, "OK", 107, 76, 50, 14},
            {IdCancel, PushButton, "Annulla", 163, 76, 50, 14},
        }};
    return t;
}
