// Reading the slide list file: one tag character per line ('!' a new slide and its path,
// '@' its title, '$' its date, '#' its memo; anything else ignored), lines taken in
// pieces of at most 254 characters, each further piece a line of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "slide_item.h"

constexpr size_t kListPieceLength = 254;
// The largest list file read (some four million slides); a larger one is refused whole.
constexpr int64_t kMaxListBytes = int64_t(256) << 20;

// The slides of the file, in order; none when the file cannot be opened or read, or is not
// a regular file of at most kMaxListBytes.
std::optional<std::vector<SlideItem>> ReadListFile(const std::string& path);
// The text of a list file (this one or another of the program's), with the same rules;
// none when it is refused.
std::optional<std::string> ReadListText(const std::string& path);
// The slides from the file's text.
std::vector<SlideItem> ParseList(const std::string& text);
// The same slides, each made on its own, after those already in `slides`.
void ParseListInto(const std::string& text, std::vector<std::unique_ptr<SlideItem>>& slides);
