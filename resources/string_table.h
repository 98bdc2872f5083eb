// The program's Italian texts, by string-table identifier.
#pragma once

#include <string>

// The text of an identifier; empty for one the table does not hold.
const std::string& LoadString(int id);
// The text with each "%s" replaced by the next argument, in order.
std::string FormatString(int id, std::initializer_list<std::string> arguments);
