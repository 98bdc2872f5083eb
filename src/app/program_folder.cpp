#include "program_folder.h"

#include <unistd.h>

#include <climits>

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    const std::string exe(path, size_t(n));
    const size_t slash = exe.find_last_of('/');
    return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

std::string SettingsFilePath() { return ProgramFolder() + "Brisu.ini"; }
std::string DefaultListPath() { return ProgramFolder() + kProgramName + ".lst"; }
