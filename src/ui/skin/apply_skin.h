// The program's own look for its dialogs, pages, sheets and the control bar.
#pragma once

class QWidget;

// Gives a top-level dialog, page, sheet or bar the control skin: its background, push
// buttons, group boxes, tabs and track bars are drawn with the skin's pictures.
void ApplySkin(QWidget* window);
