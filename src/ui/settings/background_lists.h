// The clip pictures and sounds the background page offers: the picture and sound files
// of the program folder, then the entries of "Bkground.lst" there.
#pragma once

#include <string>
#include <vector>

constexpr const char* kBackgroundListName = "Bkground.lst";
// Pieces a list-file line is read in, tag included, in characters; the rest of a longer
// line is read as a line of its own.
constexpr size_t kBackgroundPiece = 80;

struct BackgroundLists {
    std::vector<std::string> ClipFiles, SoundFiles;
};

// Appends folder + name for every regular file of `folder` whose name ends with
// `extension` (".bmp"), letters compared without regard to case; names in sorted order.
void ScanFolder(const std::string& folder, const std::string& extension, std::vector<std::string>& list);
// The entries of the list file: "!" path for a clip, "@" path for a sound; a path that
// begins with "." is taken in the program folder; entries whose file is missing are left
// out. `programFolder` ends with '/'.
void ReadBackgroundList(const std::string& programFolder, BackgroundLists& lists);
// The folder's *.bmp and *.jpg, then *.wav and *.mid and the music files (*.mp3, *.ogg,
// *.oga, *.opus, *.flac), the playlists (*.m3u, *.m3u8, *.pls) and the sub-folders that
// hold music (in natural name order), then the list file's entries (a sound entry may name
// a folder).
BackgroundLists BuildLists(const std::string& programFolder);
// Appends folder + name for every sub-folder of `folder` (hidden ones left out) that holds
// a track, in natural name order.
void ScanMusicFolders(const std::string& folder, std::vector<std::string>& list);

// The text after the last '/' of a path (a folder's trailing '/' aside); the whole path
// when it has none.
std::string FileNamePart(const std::string& path);
bool FileExists(const std::string& path);  // a regular file
bool FolderExists(const std::string& path);
bool SoundExists(const std::string& path);  // a file or a folder
