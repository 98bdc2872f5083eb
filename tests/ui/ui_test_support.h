// Shared by the dialog tests: the dialog font resolved as the program resolves it.
#pragma once

#include <QFont>
#include <QFontDatabase>

#include "dialog_template.h"

inline void UseDialogFonts() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    SubstituteDialogFonts();
}
