// The effect and direction lists of the transition page.
#pragma once

class QComboBox;

// The effects 0-11 from the string table, without "Movimento" when `omitMove` is set (the
// enter list, whose index k >= 1 is code k + 1); selects `selection`, less one in the
// enter list when it is above 0.
void FillEffectList(QComboBox* list, int selection, bool omitMove);
// The directions of an effect code; a direction above the last entry is brought down to
// it. Selects `direction` (none for a negative one).
void FillDirectionList(QComboBox* list, int effect, int& direction);
// The enter effect code of an index of the enter list, and the other way.
int EnterEffectOfIndex(int index);
