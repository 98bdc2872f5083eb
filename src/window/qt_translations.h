// Qt's own texts in Italian: the standard buttons of message boxes and dialogs read "Sì",
// "No", "OK", "Annulla".
#pragma once

// Installs Qt's Italian translations (qtbase_it.qm); false when they are not installed.
bool InstallQtItalian();
