// Opening a picture file for reading without waiting: an open of a FIFO that no one writes
// to would hold the caller (and the show) until someone does. Only a regular file is kept
// open; a FIFO, a device or a folder is no picture.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

// A descriptor for reading, or -1. (O_NONBLOCK changes nothing for a regular file's reads.)
inline int OpenRegularFile(const char* path) {
    const int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The same as a stdio stream, or none.
inline std::FILE* OpenRegularStream(const char* path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}
