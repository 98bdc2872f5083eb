// The faces the program names, mapped to ones every Linux desktop has: "Comic Sans MS"
// (the captions) to Comic Neue, "MS Sans Serif" (the dialogs) to the system's sans face.
#pragma once

void SetProgramFontSubstitutes();
