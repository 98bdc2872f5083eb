/*
 * Redirects two font names through Qt's substitution table and makes the costly font lookups ahead
 * of need.
 */
#include "program_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <fontconfig/fontconfig.h>

#include "caption_font.h"

void SetProgramFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

void WarmProgramFonts() {
    QFontDatabase::families();
    const QFont caption = MakeCaptionFont();
    // Measuring makes Qt match and load the face, which constructing a QFont alone does not; the
    // width is discarded.
    QFontMetrics(caption).horizontalAdvance(QStringLiteral("Brisu 0"));
    QFontMetrics(QFont(QStringLiteral("MS Sans Serif"), 8)).horizontalAdvance(QStringLiteral("Brisu 0"));
}

void LoadFontConfiguration() { FcInit(); }
