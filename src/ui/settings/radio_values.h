// Radio groups exchanged by value: the position of the selected button in its group.
#pragma once

#include <QAbstractButton>
#include <QButtonGroup>

// Selects the button at `value`; none for a value outside the group.
inline void SetRadioValue(QButtonGroup* group, int value) {
    if (!group) return;
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == value);
    group->setExclusive(true);
}
// The position of the selected button, -1 when none is selected.
inline int RadioValue(const QButtonGroup* group) { return group ? group->checkedId() : -1; }
