// The program's own look for its dialogs, pages, sheets and the control bar.
#pragma once

class QWidget;

// Gives a dialog, page, sheet or bar the control skin: its background, push buttons,
// group boxes, tabs, track bars, labels and read-only edits are drawn with the skin's
// pictures (SetupSkin, setup_skin.h) or their fill colours. Controls made afterwards get
// the skin too when they are first shown. Other windows, such as message boxes or a
// combo box's list, keep the platform's look.
void ApplySkin(QWidget* window);
