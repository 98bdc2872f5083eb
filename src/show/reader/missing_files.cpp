#include "missing_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>

namespace {
// Folders kept at once; past it they are forgotten together (a list of files from as many
// folders has no runs to save on).
constexpr size_t kMaxFolders = 4096;
// A listing may hold this many names, or 256 for each miss so far if more: a folder of
// a million files is listed for a run of thousands of misses, not for a few.
constexpr size_t kMinListingNames = size_t(1) << 16;
constexpr size_t kNamesPerMiss = 256;

bool GoneError(int error) { return error == ENOENT || error == ENOTDIR; }

// A listing answers for the folder's names only where the file system compares names byte
// for byte, as the listing does: not on FAT, exFAT, NTFS, SMB shares (a list written on
// Windows may name "FOTO.JPG" as foto.jpg, which they open), nor in a folder whose names
// are case-folded (ext4, f2fs, tmpfs), nor on file systems not known here.
bool NamesAreExact(int folder) {
    struct statfs about {};
    if (fstatfs(folder, &about) != 0) return false;
    static constexpr unsigned long kExact[] = {
        EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC, RAMFS_MAGIC, F2FS_SUPER_MAGIC,
        OVERLAYFS_SUPER_MAGIC, SQUASHFS_MAGIC, REISERFS_SUPER_MAGIC, NILFS_SUPER_MAGIC,
        0x2FC12FC1,  // ZFS
        0xCA451A4E,  // bcachefs
    };
    const unsigned long type = static_cast<unsigned long>(about.f_type);
    if (std::find(std::begin(kExact), std::end(kExact), type) == std::end(kExact)) return false;
    int flags = 0;
    return !(ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL));
}
}  // namespace

std::string_view MissingFiles::FolderOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

MissingFiles::Folder* MissingFiles::Find(std::string_view folder) {
    if (Last && folder == *LastName) return Last;
    const auto found = Folders.find(folder);
    if (found == Folders.end()) return nullptr;
    LastName = &found->first;
    Last = &found->second;
    return Last;
}

bool MissingFiles::Known(std::string_view path) {
    const std::string_view folderName = FolderOf(path);
    if (folderName.empty()) return false;
    const Folder* folder = Find(folderName);
    if (!folder) return false;
    if (folder->Is == State::Gone) return true;
    const std::string_view name = path.substr(folderName.size());
    return folder->Is == State::Listed && !name.empty() && folder->Names.find(name) == folder->Names.end();
}

void MissingFiles::Unreadable(std::string_view path) {
    const std::string_view folderName = FolderOf(path);
    if (folderName.empty()) return;
    Folder* folder = Find(folderName);
    if (!folder) {
        if (Folders.size() >= kMaxFolders) Folders.clear();
        const auto made = Folders.emplace(std::string(folderName), Folder{}).first;
        LastName = &made->first;
        Last = folder = &made->second;
    }
    if (folder->Is == State::Gone || folder->Is == State::Listed) return;
    ++folder->Misses;
    if (folder->Is == State::Unknown && folder->Misses >= 2) {
        struct stat info {};
        const bool gone = stat(LastName->c_str(), &info) != 0 && GoneError(errno);
        folder->Is = gone ? State::Gone : State::Present;
    }
    if (folder->Is == State::Present && folder->ListAfter > 0 && folder->Misses >= folder->ListAfter)
        List(*LastName, *folder);
}

void MissingFiles::List(const std::string& name, Folder& folder) {
    // Opened without waiting and only as a folder (a FIFO by that name is not one).
    const int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Gone since; or not to be listed (search rights only): its files are opened.
        if (GoneError(errno)) folder.Is = State::Gone;
        else folder.ListAfter = 0;
        return;
    }
    DIR* listing = NamesAreExact(fd) ? fdopendir(fd) : nullptr;
    if (!listing) {
        close(fd);
        folder.ListAfter = 0;
        return;
    }
    const size_t limit = std::max(kMinListingNames, size_t(folder.Misses) * kNamesPerMiss);
    bool whole = true;
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        if (folder.Names.size() >= limit) {
            whole = false;
            break;
        }
        folder.Names.emplace(entry->d_name);
    }
    const bool failed = whole && errno != 0;
    closedir(listing);
    if (whole && !failed) {
        folder.Is = State::Listed;
        return;
    }
    NameSet().swap(folder.Names);
    // Too large for the misses so far: again after eight times as many. A listing that
    // failed part-way is not tried again.
    folder.ListAfter = failed || folder.Misses > INT_MAX / 8 ? 0 : folder.Misses * 8;
}
