/*
 * Turns the names a user gives into slides. CollectAlbum goes through them in order and sends a
 * folder to Lister, a list file to ReadListFile and another regular file straight into the album.
 * Lister walks a folder tree depth first and gathers paths in Out, while Seen remembers the
 * folders it has entered. File names are judged by their ending first; the probe or the file's
 * first bytes are consulted only when the ending does not settle the matter.
 */
#include "album_sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <utility>

#include "list_file.h"
#include "natural_order.h"

namespace {
// Lower-case endings of the formats the decoder plug-ins read.
constexpr std::array<std::string_view, 23> kPictureEndings = {
    "jpg", "jpeg", "jpe", "jfif", "png", "gif", "tif", "tiff", "webp", "bmp", "heic", "heif", "avif",
    "jxl", "dng", "cr2", "cr3", "nef", "arw", "orf", "rw2", "raf", "pef",
};

// At least one character must stand before the dot: "a.jpg" has the ending "jpg", ".jpg" alone
// does not. Only the letters of name are folded, so ending must be given in lower case.
bool HasEnding(std::string_view name, std::string_view ending) {
    if (name.size() <= ending.size() + 1 || name[name.size() - ending.size() - 1] != '.') return false;
    for (size_t i = 0; i < ending.size(); ++i) {
        char c = name[name.size() - ending.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct Lister {
    const AlbumOptions& Options;
    const PictureProbe& Probe;
    std::set<std::pair<dev_t, ino_t>> Seen;  // folders listed so far
    std::vector<std::string> Out;

    void List(const std::string& folder) {
        struct stat self {};
        if (stat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return;
        // Device and inode identify a folder whatever path led to it, so a link back to a parent
        // ends the recursion here.
        if (!Seen.insert({self.st_dev, self.st_ino}).second) return;  // a loop, or listed already
        DIR* dir = opendir(folder.c_str());
        if (!dir) return;
        std::vector<std::string> files, folders;
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.') continue;  // hidden, and "." and ".."
            unsigned char type = entry->d_type;
            const std::string path = Join(folder, name);
            if (type == DT_LNK || type == DT_UNKNOWN) {
                // Links are followed; the file system may not say what an entry is.
                struct stat target {};
                // A link whose target is gone fails here and is left out.
                if (stat(path.c_str(), &target) != 0) continue;
                type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                if (Options.Recurse) folders.push_back(name);
            } else if (type == DT_REG) {
                if (HasPictureEnding(name) || (Probe && Probe(path))) files.push_back(name);
            }
        }
        // Closed before the recursion below, so a deep tree does not hold one open directory for
        // each level.
        closedir(dir);
        std::sort(files.begin(), files.end(), NaturalLess);
        std::sort(folders.begin(), folders.end(), NaturalLess);
        for (const std::string& name : files) Out.push_back(Join(folder, name));
        for (const std::string& name : folders) List(Join(folder, name));
    }
};
}  // namespace

bool HasPictureEnding(std::string_view name) {
    return std::any_of(kPictureEndings.begin(), kPictureEndings.end(),
                       [&](std::string_view ending) { return HasEnding(name, ending); });
}

bool IsListFile(const std::string& path, const PictureProbe& probe) {
    if (HasEnding(path, "lst")) return true;
    // Pictures are ruled out before the search for '!', since binary data may hold that byte after
    // a newline byte by chance.
    if (!IsRegularFile(path) || (probe && probe(path))) return false;
    // A list begins its slides with '!' lines; a few kilobytes are enough to see one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4096];
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n <= 0) return false;
    if (std::memchr(head, '\0', size_t(n))) return false;  // not text
    // A '!' counts only as the first byte of the file or right after a newline; one beyond the
    // bytes read into head is not seen.
    for (ssize_t i = 0; i < n; ++i)
        if (head[i] == '!' && (i == 0 || head[i - 1] == '\n')) return true;
    return false;
}

std::string AbsolutePath(const std::string& path) {
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char here[4096];
        // When the current folder cannot be told, the path goes back as given, still relative.
        if (!getcwd(here, sizeof here)) return path;
        full = Join(here, path);
    }
    // "." and ".." by name; repeated slashes go.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        const std::string part = full.substr(i, j - i);
        // At the root there is nothing to take off and the part is dropped: "/a/./b/../../../c"
        // gives "/c".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        // Skips the slash. After the last part j is full.size(), so i passes the end and the loop
        // stops.
        i = j + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

std::vector<std::string> ListFolder(const std::string& folder, const AlbumOptions& options, const PictureProbe& probe) {
    Lister lister{options, probe, {}, {}};
    lister.List(AbsolutePath(folder));
    // Out is a member, which a plain return would copy.
    return std::move(lister.Out);
}

std::vector<SlideItem> CollectAlbum(const std::vector<std::string>& arguments, const AlbumOptions& options,
                                    const PictureProbe& probe) {
    std::vector<SlideItem> slides;
    // One Lister serves all the arguments, so a folder named twice, or already reached through a
    // parent with Recurse, adds its pictures once. Files named singly are not checked against Seen
    // and may repeat a picture.
    Lister lister{options, probe, {}, {}};
    auto picture = [&](const std::string& path) {
        SlideItem slide;
        slide.Path = path;
        slide.CaptionsFromPhoto = true;
        slides.push_back(std::move(slide));
    };
    for (const std::string& argument : arguments) {
        if (IsFolder(argument)) {
            // Out starts empty for each folder, or the pictures of earlier ones would be added
            // again; Seen is kept.
            lister.Out.clear();
            lister.List(AbsolutePath(argument));
            for (const std::string& path : lister.Out) picture(path);
        } else if (IsRegularFile(argument)) {
            if (IsListFile(argument, probe)) {
                // A list that cannot be read adds nothing, and the other arguments still count.
                if (auto listed = ReadListFile(argument))
                    slides.insert(slides.end(), std::make_move_iterator(listed->begin()),
                                  std::make_move_iterator(listed->end()));
            } else {
                picture(AbsolutePath(argument));
            }
        }
    }
    return slides;
}
