// What SoundPath names: nothing, one sound file, a folder of music or a playlist file; and
// the tracks of a folder or a playlist.
#pragma once

#include <string>
#include <vector>

enum class SoundSource { None, SingleFile, Folder, Playlist };

// By what is on disk and the ending: a folder, a ".m3u"/".m3u8"/".pls" file, any other
// path (a sound file, whether or not it exists), or an empty path.
SoundSource SoundSourceOf(const std::string& path);

// Whether a file name ends like a sound a track can be: ".wav", ".mid", ".mp3",
// ".ogg", ".oga", ".opus", ".flac", any case.
bool IsTrackName(const std::string& name);

// The tracks of a folder (its regular files with a track ending, in natural name order;
// sub-folders are not entered) or of a playlist (its entries that exist as regular files
// with a track ending, in the list's order; others are skipped). Empty for any other path.
std::vector<std::string> SoundTracks(const std::string& path);
