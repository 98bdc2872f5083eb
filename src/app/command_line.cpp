/*
 * Turns the argument strings into a StartRequest. ReadCommandLine gives each argument to the first
 * test that accepts it: an existing path, then the whole-word options, then, for the first
 * argument alone, the old prefix forms. What no test accepts is dropped without a message. The
 * screen's text is stored as typed, and ScreenNumber judges it later, when the number of screens
 * is known.
 */
#include "command_line.h"

#include <strings.h>
#include <sys/stat.h>

namespace {
bool Exists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone does not count as existing.
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "/screen:N" or "-screen:N" (the word without regard to case): the N.
std::optional<std::string> ScreenOption(const std::string& argument) {
    constexpr const char* kWord = "screen:";
    // Eight is the sign and the seven characters of the word. A bare "/screen:" passes and yields
    // an empty text, which ScreenNumber turns into 0.
    if (argument.size() < 8 || (argument[0] != '-' && argument[0] != '/')) return std::nullopt;
    if (strncasecmp(argument.c_str() + 1, kWord, 7) != 0) return std::nullopt;
    return argument.substr(8);
}
}  // namespace

int ScreenNumber(const StartRequest& request, int maxScreen) {
    if (!request.Screen) return 0;
    const std::string& digits = *request.Screen;
    // The limit of three digits keeps std::stoi from throwing on overflow, and the digit test
    // keeps it from throwing on other text. "007" is still 7.
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int n = std::stoi(digits);
    return n >= 1 && n <= maxScreen ? n : 0;
}

bool IsOption(const std::string& argument, const std::string& name, size_t n) {
    std::string rest = argument;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '/')) rest.erase(0, 1);
    const std::string head = rest.substr(0, n), wanted = name.substr(0, n);
    // The sizes are compared first so that an argument shorter than the prefix, such as "-l" for
    // "lst", does not match.
    return head.size() == wanted.size() && strncasecmp(head.c_str(), wanted.c_str(), head.size()) == 0;
}

bool IsWholeOption(const std::string& argument, const std::string& name) {
    return argument.size() == name.size() + 1 && (argument[0] == '-' || argument[0] == '/') &&
           strncasecmp(argument.c_str() + 1, name.c_str(), name.size()) == 0;
}

StartRequest ReadCommandLine(const std::vector<std::string>& arguments) {
    StartRequest request;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (Exists(argument)) {
            request.AlbumPaths.push_back(argument);
        } else if (IsWholeOption(argument, "r")) {
            request.Recurse = true;
        } else if (auto screen = ScreenOption(argument)) {
            // When the option is repeated, the last one counts.
            request.Screen = *screen;
        } else if (i == 0) {
            // The old forms, by prefix, on the first argument only.
            if (IsOption(argument, "lst", 3)) {
                // The path starts after the sign, three letters and one separator: "-lst:/a" gives
                // "/a". With nothing after the separator the path is empty, which means the
                // default list.
                const std::string path = argument.size() >= 6 ? argument.substr(5) : "";
                if (IsFolder(path)) request.AlbumPaths.push_back(path);
                else request.ListPath = path;
            }
            if (IsOption(argument, "c", 1)) request.OpenSettingsOnly = true;
        }
    }
    return request;
}
