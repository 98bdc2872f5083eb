// Playlist files: M3U (".m3u", ".m3u8", extended or plain) and PLS (".pls").
//
// M3U: one entry a line; lines beginning with '#' (#EXTM3U, #EXTINF and any comment) and
// blank lines are ignored. PLS: the "FileN=" keys of the [playlist] section, in the order
// of N; titles, lengths and any other line are ignored. Entries may be absolute paths,
// paths relative to the playlist's own folder, or "file://" URLs; other URLs (streams) are
// ignored. Backslashes of lists written on Windows become '/'. Text is UTF-8, else
// Windows-1252 line by line.
#pragma once

#include <string>
#include <vector>

enum class PlaylistFormat { M3u, Pls };

// The playlist format by the file's ending (any case); false for another ending.
bool PlaylistFormatOf(const std::string& path, PlaylistFormat& format);

// The entries of a playlist's text as paths, in playing order, relative ones put in
// `folder` (which ends with '/'). Whether the files exist is not looked at.
std::vector<std::string> ParsePlaylist(const std::string& text, PlaylistFormat format, const std::string& folder);

// Larger playlist files are not read: a list of tracks is a few kilobytes.
constexpr size_t kMaxPlaylistBytes = 16u << 20;

// The entries of a playlist file, or none when it is not a regular file that can be read
// (or is larger than kMaxPlaylistBytes).
std::vector<std::string> ReadPlaylistFile(const std::string& path);
