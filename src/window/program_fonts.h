// The faces the program names, mapped to ones every Linux desktop has: "Comic Sans MS"
// (the captions) to Comic Neue, "MS Sans Serif" (the dialogs) to the system's sans face.
#pragma once

void SetProgramFontSubstitutes();

// Fills the font database and matches the captions' and the dialogs' faces with their
// fallback faces, for a thread of its own while the program sets itself up: the font
// database is shared (and safe from any thread), so the show window's own font loads then
// find that work done. After SetProgramFontSubstitutes.
void WarmProgramFonts();

// Loads the system's font configuration and its caches (fontconfig), the bulk of what the
// font database's first use costs (some 10 ms), which Qt's font database then finds done.
// Needs no application object: for a thread of its own from the program's first moment.
void LoadFontConfiguration();
