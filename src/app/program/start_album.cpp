/*
 * Loads either the list at ListPath or the named paths into the album, and leaves the sorting by
 * date to the caller.
 */
#include "start_album.h"

#include "picture_files.h"

bool LoadStartAlbum(SlideList& album, const StartRequest& request, const ShowSettings& settings, bool& byDate) {
    byDate = false;
    if (request.AlbumPaths.empty()) return album.LoadList(request.ListPath);
    AlbumOptions options;
    options.Recurse = request.Recurse || settings.Recurse;
    if (!album.LoadNamed(request.AlbumPaths, options, IsPictureByContent)) return false;
    // Only a lone path can count as a list file.
    const bool listFile = request.AlbumPaths.size() == 1 && IsListFile(request.AlbumPaths[0], IsPictureByContent);
    byDate = !listFile && settings.Order == 1;
    return true;
}
