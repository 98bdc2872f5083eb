// List files are UTF-8; a line that is not valid UTF-8 was written in Windows-1252, as
// lists from older systems are, and is read as such.
#pragma once

#include <string>

bool IsValidUtf8(const std::string& text);
std::string Windows1252ToUtf8(const std::string& text);
// The line as UTF-8 text, whichever of the two it was written in.
std::string DecodeListLine(const std::string& line);
// The first `count` characters (code points) of UTF-8 text, and what follows them.
size_t Utf8Prefix(const std::string& text, size_t start, size_t count);
