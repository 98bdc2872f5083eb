// Reading the slide list file: one tag character per line ('!' a new slide and its path,
// '@' its title, '$' its date, '#' its memo; anything else ignored), lines taken in
// pieces of at most 254 characters, each further piece a line of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "slide_item.h"

constexpr size_t kListPieceLength = 254;

// The slides of the file, in order; none when the file cannot be opened.
std::optional<std::vector<SlideItem>> ReadListFile(const std::string& path);
// The same from the file's text.
std::vector<SlideItem> ParseList(const std::string& text);
