// The templates of the About box (100), the control bar (134) and the save dialog (136).
#pragma once

#include "dialog_template.h"

const DialogTemplate& AboutTemplate();
const DialogTemplate& ControlBarTemplate();
const DialogTemplate& SaveTemplate();

// Control ids of the three templates.
enum {
    IdOk = 1,
    IdCancel = 2,
    IdAboutText = 1079,
    IdBarPageLabel = 1025,
    IdBarPage = 1026,
    IdBarSlash = 1027,
    IdBarCount = 1028,
    IdSaveWhich = 1040,  // "Questa"; the group's second button is 1009 "Tutte"
    IdSaveAll = 1009,
    IdSaveGroup = 1039,
    IdSaveLabel = 1041,
    IdSaveFolder = 1042,
    IdSaveBrowse = 1043,
};
