/*
 * Collects the paths of clips and sounds that can be offered as background. BuildLists scans the
 * program folder once per extension, then its music sub-folders, and last reads the list file.
 * Every step appends to the same two vectors, so the order of the calls is the order of the
 * entries. Nothing removes duplicates: a file found by a scan and named again in the list file is
 * there twice. Folder and name are simply joined, so the folder must end with '/'.
 */
#include "background_lists.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "list_file.h"
#include "natural_order.h"
#include "sound_source.h"
#include "text_encoding.h"

namespace {
// The size test keeps the iterator arithmetic inside `name`. Only A-Z are folded, so "FOTO.BMP"
// ends with ".bmp" but accented letters must match exactly.
bool EndsWithNoCase(const std::string& name, const std::string& ending) {
    if (name.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), name.end() - ptrdiff_t(ending.size()), [](char a, char b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

// With the program folder "/opt/show/", the piece "!.\clips\a.bmp" becomes
// "/opt/show/./clips/a.bmp". A path without a leading '.' is used as it stands. Pieces without a
// tag are skipped silently.
void TakeEntry(const std::string& programFolder, const std::string& piece, BackgroundLists& lists) {
    if (piece.empty()) return;
    const char tag = piece[0];
    if (tag != '!' && tag != '@') return;
    std::string path = piece.substr(1);
    std::replace(path.begin(), path.end(), '\\', '/');  // lists written on the older system
    if (!path.empty() && path[0] == '.') path = programFolder + path;
    if (tag == '!' ? !FileExists(path) : !SoundExists(path)) return;
    (tag == '!' ? lists.ClipFiles : lists.SoundFiles).push_back(path);
}
}  // namespace

bool FileExists(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts as one and a dangling link
    // does not.
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SoundExists(const std::string& path) { return FileExists(path) || FolderExists(path); }

// "/music/Rock/" gives "Rock". The root "/" keeps its slash in the loop and so gives an empty
// name.
std::string FileNamePart(const std::string& path) {
    std::string whole = path;
    while (whole.size() > 1 && whole.back() == '/') whole.pop_back();  // a folder named with its slash
    const size_t slash = whole.find_last_of('/');
    return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

void ScanMusicFolders(const std::string& folder, std::vector<std::string>& list) {
    std::error_code error;
    std::vector<std::string> names;
    // With an error code instead of exceptions, an unreadable folder adds nothing, and an error
    // half-way keeps the names found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !FolderExists(folder + name)) continue;
        if (!SoundTracks(folder + name).empty()) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    for (const std::string& name : names) list.push_back(folder + name);
}

// Sorting covers the names of this one call, in plain byte order, so "B.bmp" comes before "a.bmp".
// Entries already in `list` keep their places.
void ScanFolder(const std::string& folder, const std::string& extension, std::vector<std::string>& list) {
    std::error_code error;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (EndsWithNoCase(name, extension) && FileExists(folder + name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) list.push_back(folder + name);
}

void ReadBackgroundList(const std::string& programFolder, BackgroundLists& lists) {
    // A regular file only, opened without waiting (as the slide list).
    const auto read = ReadListText(programFolder + kBackgroundListName);
    if (!read) return;
    const std::string& text = *read;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // For a last line without a newline this steps past the end of the text, which ends the
        // loop.
        start = end + 1;
        line = DecodeListLine(line);
        // Decoding comes first because pieces are counted in characters. A line of 200 characters
        // is cut into 80, 80 and 40, and a later piece counts only if it happens to begin with a
        // tag. Utf8Prefix has to return more than `at`, or the loop would not end.
        for (size_t at = 0; at < line.size();) {
            const size_t next = Utf8Prefix(line, at, kBackgroundPiece);
            TakeEntry(programFolder, line.substr(at, next - at), lists);
            at = next;
        }
    }
}

BackgroundLists BuildLists(const std::string& programFolder) {
    BackgroundLists lists;
    ScanFolder(programFolder, ".bmp", lists.ClipFiles);
    ScanFolder(programFolder, ".jpg", lists.ClipFiles);
    ScanFolder(programFolder, ".wav", lists.SoundFiles);
    ScanFolder(programFolder, ".mid", lists.SoundFiles);
    // Music that the show plays besides wave and MIDI files.
    for (const char* extension : {".mp3", ".ogg", ".oga", ".opus", ".flac"})
        ScanFolder(programFolder, extension, lists.SoundFiles);
    // Playlists, and the folders of music beside the program.
    for (const char* extension : {".m3u", ".m3u8", ".pls"}) ScanFolder(programFolder, extension, lists.SoundFiles);
    ScanMusicFolders(programFolder, lists.SoundFiles);
    ReadBackgroundList(programFolder, lists);
    return lists;
}
