// Files known to be missing while a run of unreadable slides is skipped, so that they are
// not looked for one by one: each look is a system call of a few microseconds, and a list
// of a million missing files would cost seconds of them.
//
// A folder is looked at once when a second of its files cannot be read: one that is gone
// holds nothing. When many files of a folder that is there cannot be read, the folder is
// listed once, and the rest of its files are looked up in the listing: only names it holds
// are opened (and may still fail to be read, as before). Only where the file system
// compares names byte for byte: on FAT, NTFS, SMB shares or in a case-folded folder every
// file is opened as before. A folder of more files than the misses so far make worth
// listing is listed later, if ever. One object serves one pass over the slides: a file
// that appears after its folder was listed is not seen in it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class MissingFiles {
public:
    // True when `path` is known not to be there: its folder is gone, or the listing of its
    // folder has no entry of that name (compared byte for byte, as the file system does).
    bool Known(std::string_view path);
    // `path` could not be read.
    void Unreadable(std::string_view path);

    // Misses of a folder after which it is listed (the first listing).
    static constexpr int kListAfterMisses = 64;

private:
    struct TransparentHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using NameSet = std::unordered_set<std::string, TransparentHash, std::equal_to<>>;
    enum class State { Unknown, Present, Gone, Listed };
    struct Folder {
        State Is = State::Unknown;
        int Misses = 0;
        int ListAfter = kListAfterMisses;  // misses before the next listing; 0 never again
        NameSet Names;                     // when Listed
    };

    // The folder of `path`, its final '/' included; empty when it has none.
    static std::string_view FolderOf(std::string_view path);
    Folder* Find(std::string_view folder);
    void List(const std::string& name, Folder& folder);

    std::unordered_map<std::string, Folder, TransparentHash, std::equal_to<>> Folders;
    // The folder met last, compared first (the files of a run share one).
    const std::string* LastName = nullptr;
    Folder* Last = nullptr;
};
