// A folder found missing while unreadable slides are skipped: the files named in it are not
// looked for one by one (each look is a system call; a list of a million pictures in a
// folder that is gone costs one). The folder is looked at when a second picture in a row
// from it cannot be read, so a list of pictures from many folders costs nothing more.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>

class GoneFolder {
public:
    // (Compared in place: a million paths cost no copies.)
    bool Holds(const std::string& path) const {
        return !Gone.empty() && path.size() > Gone.size() && path.compare(0, Gone.size(), Gone) == 0 &&
               path.find('/', Gone.size()) == std::string::npos;
    }
    void Unreadable(const std::string& path) {
        if (Holds(path)) return;
        const std::string folder = FolderOf(path);
        if (folder.empty() || folder == Gone) return;
        if (folder == Last) {
            struct stat info {};
            if (stat(folder.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) Gone = folder;
        }
        Last = folder;
    }

private:
    static std::string FolderOf(const std::string& path) {
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    std::string Last, Gone;
};
