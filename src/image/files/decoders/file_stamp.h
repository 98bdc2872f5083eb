// Which file a source is, and as of when, for a decoder that keeps on each thread what it
// learnt of the file it read last: the program asks for a file's header, its reduced
// header, its pixels and its colours one call after another.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "decode.h"

namespace decoders {

// The file's device, inode, size and the times of its last change. Two equal stamps are
// taken for the very same file; the system keeps the times to a few milliseconds, so a file
// rewritten in place within them could still match, and decoders check what they read.
struct FileStamp {
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Size = -1;
    timespec Modified{}, Changed{};

    bool operator==(const FileStamp& o) const {
        return Device == o.Device && Inode == o.Inode && Size == o.Size && Modified.tv_sec == o.Modified.tv_sec &&
               Modified.tv_nsec == o.Modified.tv_nsec && Changed.tv_sec == o.Changed.tv_sec &&
               Changed.tv_nsec == o.Changed.tv_nsec;
    }
};

// The stamp of the source's file; false (nothing is known of the file) when it cannot be
// taken or the file is not a regular file of the source's size.
inline bool StampOf(const Source& source, FileStamp& stamp) {
    struct stat st {};
    if (source.Fd < 0 || fstat(source.Fd, &st) != 0 || !S_ISREG(st.st_mode) || int64_t(st.st_size) != source.Size)
        return false;
    stamp = {st.st_dev, st.st_ino, int64_t(st.st_size), st.st_mtim, st.st_ctim};
    return true;
}

}  // namespace decoders
