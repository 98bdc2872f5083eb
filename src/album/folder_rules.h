// The check of the folder typed into the save dialog. A folder is an absolute path; a
// leading "~/" stands for the user's home folder; blanks around it and a trailing '/' are
// dropped. An existing folder is accepted; a missing one is offered for creation
// (question 116) and made level by level from the top, provided it holds none of the
// characters * " < > ! ?. Anything else is message 117 "Percorso non valido".
#pragma once

#include <string>

#include "message_box.h"

// True when `folder` names a folder that exists now; `folder` is then the cleaned path
// (without a trailing '/', except the root "/"). False keeps the dialog open.
bool ValidateFolder(std::string& folder, MessageBoxHost& messages, const std::string& home);
