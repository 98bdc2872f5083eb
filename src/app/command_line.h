// The program's command line: "-lst:PATH" (or "/lst", any fifth character) names the
// slide list; an argument beginning with "c" ("-c", "/C", "config") opens the settings
// sheet alone. Only the first argument counts; anything else is ignored.
#pragma once

#include <string>
#include <vector>

// The argument, past one leading '-' or '/', begins with the first n characters of name,
// compared without regard to case.
bool IsOption(const std::string& argument, const std::string& name, size_t n);

struct StartRequest {
    bool OpenSettingsOnly = false;
    std::string ListPath;  // empty: the default list
};

StartRequest ReadCommandLine(const std::vector<std::string>& arguments);
