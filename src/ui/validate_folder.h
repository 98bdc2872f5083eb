// The check the save dialog runs on its folder text.
#pragma once

#include <string>

#include "message_box.h"

// Normalises `folder` (blanks trimmed, a trailing '/' dropped, "~/" for `home`) and
// accepts it when it names an existing folder or one the user agrees to create; shows
// the message of a bad path itself. False keeps the dialog open.
bool ValidateFolder(std::string& folder, MessageBoxHost& messages, const std::string& home);
