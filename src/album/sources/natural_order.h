// The order people expect of file names: "img2" before "img10". Runs of digits compare by
// their value, everything else by code point with ASCII letters folded to lower case; no
// locale takes part, so the order is the same everywhere.
#pragma once

#include <string_view>

// < 0, 0 or > 0. Names that differ only in case or in leading zeros still compare unequal
// (by their bytes, after everything else), so that the order is total and stable.
int NaturalCompare(std::string_view a, std::string_view b);
inline bool NaturalLess(std::string_view a, std::string_view b) { return NaturalCompare(a, b) < 0; }
