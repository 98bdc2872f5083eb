/*
 * Cleans the typed path in a local copy, looks at what stands there, and asks before making what
 * is missing; the caller's string changes only when the result is true.
 */
#include "folder_rules.h"

#include <sys/stat.h>

#include <cerrno>

#include "string_table.h"

namespace {
constexpr const char* kForbidden = "*\"<>!?";

enum class Kind { Missing, Folder, Other };

Kind KindOf(const std::string& path) {
    struct stat info {};
    // Only ENOENT counts as missing: a path leading through a plain file (ENOTDIR) or a closed
    // folder is Other, so nothing is created there.
    if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? Kind::Missing : Kind::Other;
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Makes every missing level of `path`, from the top.
bool CreateLevels(const std::string& path) {
    // Starting at 1 skips the root's slash: "/a/b" is taken as "/a", then "/a/b".
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string level = slash == std::string::npos ? path : path.substr(0, slash);
        const Kind kind = KindOf(level);
        // EEXIST passes, since another program may have just made the level; the check of the
        // whole path at the end decides. Levels already made stay after a failure.
        if (kind == Kind::Missing && mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (kind == Kind::Other) return false;
        if (slash == std::string::npos) return KindOf(path) == Kind::Folder;
    }
}

bool Bad(MessageBoxHost& messages) {
    messages.ShowMessage(LoadString(117), "Brisu", MessageButtons::Ok, MessageIcon::None);
    return false;
}
}  // namespace

bool ValidateFolder(std::string& folder, MessageBoxHost& messages, const std::string& home) {
    std::string path = Trim(folder);
    if (path == "~") path = home;
    else if (path.rfind("~/", 0) == 0) path = home + path.substr(1);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path[0] != '/') return Bad(messages);
    const Kind kind = KindOf(path);
    if (kind == Kind::Folder) {
        folder = path;
        return true;
    }
    // A file (or something unreadable) under that name is no folder to save into.
    if (kind == Kind::Other || path.find_first_of(kForbidden) != std::string::npos) return Bad(messages);
    // Declining returns without message 117.
    if (messages.ShowMessage(LoadString(116), "Brisu", MessageButtons::YesNo, MessageIcon::Question) !=
        MessageAnswer::Yes)
        return false;
    if (!CreateLevels(path)) return Bad(messages);
    folder = path;
    return true;
}
