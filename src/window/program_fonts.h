// The faces the program names, mapped to ones every Linux desktop has: "Comic Sans MS"
// (the captions) to Comic Neue, "MS Sans Serif" (the dialogs) to the system's sans face.
#pragma once

void SetProgramFontSubstitutes();

// Fills the font database and matches the captions' and the dialogs' faces with their
// fallback faces, for a thread of its own while the program sets itself up: the font
// database is shared (and safe from any thread), so the show window's own font loads then
// find that work done. After SetProgramFontSubstitutes.
void WarmProgramFonts();
