// Writing slides as a slide list file that reads back as the same slides: a '!' line with
// the path, then '@', '$' and '#' lines for a title, date and memo that are not empty.
// Line breaks inside a value become blanks, and each value is cut to what one line holds
// (kListPieceLength characters with the tag), so that it reads back as one entry.
#pragma once

#include <string>

#include "slide_item.h"

// The longest value a line holds after its tag, in characters (code points).
constexpr size_t kMaxListValue = 253;

// The value as one line of the list: control characters as blanks, cut at a character.
std::string ListValue(const std::string& text);

// The slide's lines, each ending in '\n'; empty when its path does not fit on one line
// (it could not be read back).
std::string FormatListEntry(const std::string& path, const std::string& title, const std::string& date,
                            const std::string& memo);
