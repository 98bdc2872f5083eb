// Saving photos: copies of the album's picture files in a folder of the user's choice,
// named after the slides' titles. A copy is written to a temporary file in the target
// folder and renamed over the final name only when it is whole, so a failed copy leaves
// neither a half-written file nor the loss of the file it was to replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "slide_list.h"
#include "string_table.h"

namespace {
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A title is text from the list file: a '/' or a control character in it must not make
// the copy's name reach outside the folder or hold what a file name should not.
std::string Sanitised(std::string name) {
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7F) c = '_';
    }
    return name;
}

bool StaysInFolder(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// src copied to dest through a temporary file beside dest.
bool CopyFile(const std::string& src, const std::string& folder, const std::string& dest) {
    // Without blocking, so that a list naming a pipe cannot hang the show; only a regular
    // file is copied.
    const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    struct stat info {};
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    // A name of our own beside the target, made new (never an existing file or link), with
    // a new file's usual permissions.
    std::string temporary;
    int out = -1;
    for (int attempt = 0; out < 0 && attempt < 100; ++attempt) {
        temporary = folder + ".brisu-copy-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || !WriteAll(out, buffer, size_t(n))) {
            ok = false;
            break;
        }
    }
    ok = ok && fsync(out) == 0;
    ok = close(out) == 0 && ok;
    close(in);
    ok = ok && std::rename(temporary.c_str(), dest.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}
}  // namespace

std::string SlideList::CopyName(int index) const {
    if (index < 0 || index > LastIndex || size_t(index) >= Items.size()) return {};
    const SlideItem& slide = *Items[size_t(index)];
    const std::string source = FileNameOf(slide.Path);
    if (slide.Title.empty()) return StaysInFolder(source) ? source : std::string();
    const size_t dot = source.rfind('.');
    // Without an extension no full stop is added (such a trailing dot would not be kept).
    std::string name = Sanitised(slide.Title);
    if (dot != std::string::npos && dot + 1 < source.size()) name += source.substr(dot);
    if (StaysInFolder(name)) return name;
    return StaysInFolder(source) ? source : std::string();
}

int SlideList::SaveOnePhoto(int index, const std::string& folder) {
    if (index < 0 || index > LastIndex || size_t(index) >= Items.size()) return 0;
    const std::string src = Items[size_t(index)]->Path;
    const std::string name = CopyName(index);
    const std::string dest = folder + name;
    if (!name.empty() && Exists(dest) &&
        Messages.ShowMessage(FormatString(118, {dest}), ProgramName, MessageButtons::YesNo, MessageIcon::Question) !=
            MessageAnswer::Yes)
        return 0;
    if (!name.empty() && CopyFile(src, folder, dest)) return 1;
    Messages.ShowMessage(FormatString(112, {src, dest}), ProgramName, MessageButtons::Ok, MessageIcon::None);
    return 0;
}

int SlideList::SavePhotos(bool all, const std::string& folder, int phase) {
    if (all) {
        int count = 0;
        for (int i = 0; i <= LastIndex; ++i) count += SaveOnePhoto(i, folder);
        return count;
    }
    // While a picture leaves, the list is already on the next slide; after the end of the
    // list the index was rewound to -1 with the last slide still on the screen.
    int i = CurrentIndex - (phase == 2 ? 1 : 0);
    if (i < 0) i = LastIndex;
    return SaveOnePhoto(i, folder);
}
