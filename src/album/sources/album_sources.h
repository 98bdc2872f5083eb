// An album from what the user names: folders (their pictures, and with Recurse their
// subfolders' too), picture files and slide list files, in the order given. A folder's
// pictures come in natural order of their names, hidden files and folders (a name
// beginning with '.') left out; its subfolders follow its own pictures, each in natural
// order. Symbolic links are followed; a folder met again (a link loop, or two links to
// one folder) is listed once.
//
// Which files are pictures: the endings of every format the decoders read count at once,
// without opening the file (a file that lies about its ending is dropped when the show
// cannot read it, as any unreadable slide is); a file with another ending is asked of the
// content probe, which reads its first bytes as the common decoder does.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "slide_item.h"

// Whether the file at the path is a picture the decoders read, by its content.
using PictureProbe = std::function<bool(const std::string& path)>;

struct AlbumOptions {
    bool Recurse = false;  // subfolders too
};

// The file name has the ending of a format the decoders read ("jpg", "HEIC", ...).
bool HasPictureEnding(std::string_view name);

// A slide list file, told as before: by the ending ".lst", or, for a file that is not a
// picture by its content, by a '!' line among its first lines.
bool IsListFile(const std::string& path, const PictureProbe& probe);

// The absolute form of `path`: relative to the current folder, "." and ".." parts
// resolved by name (links are left as they are).
std::string AbsolutePath(const std::string& path);

// The pictures of one folder, as absolute paths, in album order.
std::vector<std::string> ListFolder(const std::string& folder, const AlbumOptions& options, const PictureProbe& probe);

// The slides of the arguments, in order: a folder's pictures, a list file's slides (with
// their captions, and paths as the list gives them), a picture file itself. Slides of
// pictures (not of lists) have CaptionsFromPhoto set. Names that are neither a folder nor a
// file are skipped.
std::vector<SlideItem> CollectAlbum(const std::vector<std::string>& arguments, const AlbumOptions& options,
                                    const PictureProbe& probe);
