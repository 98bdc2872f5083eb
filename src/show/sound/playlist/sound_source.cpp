/*
 * Decides what kind of sound source a path is and lists the tracks behind a folder or playlist.
 * SoundSourceOf looks for a folder on disk first and at the ending second, and SoundTracks
 * branches on its answer. Both kinds of list pass the same two tests, a known ending and a regular
 * file, so a playlist entry whose file is missing is dropped.
 */
#include "sound_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "natural_order.h"
#include "playlist_file.h"

namespace {
bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> FolderTracks(std::string folder) {
    // back() needs a non-empty string; SoundSourceOf answers None for an empty path, so none
    // arrives here.
    if (folder.back() != '/') folder += '/';
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms report failure without throwing: a folder that cannot be opened gives
    // no tracks, and an error midway keeps the names found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsTrackName(name) && IsRegularFile(folder + name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    for (std::string& name : names) name = folder + name;
    return names;
}
}  // namespace

SoundSource SoundSourceOf(const std::string& path) {
    if (path.empty()) return SoundSource::None;
    if (IsFolder(path)) return SoundSource::Folder;
    PlaylistFormat format;
    return PlaylistFormatOf(path, format) ? SoundSource::Playlist : SoundSource::SingleFile;
}

bool IsTrackName(const std::string& name) {
    // In "a.b/c" the last match is '/', so a dot in a folder name is not taken for an ending.
    const size_t dot = name.find_last_of("./");
    if (dot == std::string::npos || name[dot] != '.') return false;
    std::string ending = name.substr(dot + 1);
    for (char& c : ending)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (const char* known : {"wav", "mid", "mp3", "ogg", "oga", "opus", "flac"})
        if (ending == known) return true;
    return false;
}

std::vector<std::string> SoundTracks(const std::string& path) {
    switch (SoundSourceOf(path)) {
    case SoundSource::Folder:
        return FolderTracks(path);
    case SoundSource::Playlist: {
        std::vector<std::string> tracks = ReadPlaylistFile(path);
        std::erase_if(tracks, [](const std::string& t) { return !IsTrackName(t) || !IsRegularFile(t); });
        return tracks;
    }
    default:
        return {};
    }
}
