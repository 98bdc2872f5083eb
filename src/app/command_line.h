// The program's command line. The first argument keeps its old forms: "-lst:PATH" (or
// "/lst", any fifth character) names the slide list, an argument beginning with "c"
// ("-c", "/C", "config") opens the settings sheet alone; both are matched by prefix.
//
// Besides, any argument that names an existing file or folder is a path of the album,
// whatever it begins with (a folder "Camera" is not "/c", a phone under /run/user/... is
// not "/r"): folders are played as albums, picture files as slides, a list file as its
// slides. The newer options match whole words only, anywhere on the line: "/r" (or "-r")
// takes subfolders too, and "/screen:N" chooses the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The argument, past one leading '-' or '/', begins with the first n characters of name,
// compared without regard to case.
bool IsOption(const std::string& argument, const std::string& name, size_t n);
// The argument is '-' or '/' and then exactly `name`, without regard to case.
bool IsWholeOption(const std::string& argument, const std::string& name);

struct StartRequest {
    bool OpenSettingsOnly = false;
    std::string ListPath;  // empty: the default list
    // Folders, pictures and list files, in the order given ("/lst:FOLDER" gives a folder).
    // When there are any, they are the album and ListPath is not used.
    std::vector<std::string> AlbumPaths;
    bool Recurse = false;  // "/r"
    // The text after "/screen:" (the screen to show on), for the screen choice to read.
    std::optional<std::string> Screen;
};

StartRequest ReadCommandLine(const std::vector<std::string>& arguments);

// The screen "/screen:N" asks for: N from 1 to `maxScreen`, or 0 (none asked for, or N not
// such a number: the settings' screen then).
int ScreenNumber(const StartRequest& request, int maxScreen);
