/*
 * Fills the effect and direction lists with signals blocked and turns an enter-list row back into
 * an effect code.
 */
#include "effect_lists.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "effect_codes.h"
#include "string_table.h"

namespace {
constexpr int kEffectLabels = 200;  // + code
QString Text(int id) { return QString::fromStdString(LoadString(id)); }
}  // namespace

void FillEffectList(QComboBox* list, int selection, bool omitMove) {
    const QSignalBlocker block(list);
    list->clear();
    for (int i = EffectNone; i <= EffectRandom; ++i)
        if (!(omitMove && i == EffectMove)) list->addItem(Text(kEffectLabels + i));
    // Leaving out EffectMove moves the later codes up one row: code 5 is at row 4, and code 1
    // falls on row 0.
    if (omitMove && selection > 0) --selection;
    list->setCurrentIndex(selection);
}

void FillDirectionList(QComboBox* list, int effect, int& direction) {
    const QSignalBlocker block(list);
    list->clear();
    const int count = DirectionCount(effect);
    for (int d = 0; d < count; ++d) list->addItem(QString::fromStdString(DirectionLabel(effect, d)));
    // The caller's variable is changed too; with no directions it becomes -1, which selects
    // nothing.
    if (direction > count - 1) direction = count - 1;
    list->setCurrentIndex(direction);
}

int EnterEffectOfIndex(int index) { return index <= 0 ? EffectNone : index + 1; }
