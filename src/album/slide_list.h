// The album: the slides of a list file, the navigation position and the repeat rule.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "album_order.h"
#include "album_sources.h"
#include "message_box.h"
#include "show_host.h"
#include "slide_item.h"

class SlideList;
// Makes the show window for a list: (list, program folder, window title) -> the window,
// which the list does not own; none when it cannot be made.
using ShowWindowFactory = std::function<ShowHost*(SlideList&, const std::string&, const std::string&)>;

class SlideList {
public:
    SlideList(std::string programFolder, std::string programName, MessageBoxHost& messages);

    // Reads the list file; an empty path is "Brisu.lst" in the program folder. Shows
    // message 109 when the file cannot be opened and 110 when it names no slide.
    bool LoadList(const std::string& path);
    // The album of folders, picture files and list files named by the user, in that order
    // (CollectAlbum). Shows message 110 with the first name when they hold no slide.
    bool LoadAlbum(const std::vector<std::string>& arguments, const AlbumOptions& options, const PictureProbe& probe);
    // What the user named: one list file is read as LoadList reads it (its messages
    // included); anything else as LoadAlbum; nothing at all is the default list.
    bool LoadNamed(const std::vector<std::string>& names, const AlbumOptions& options, const PictureProbe& probe);
    bool CreateShowWindow(const ShowWindowFactory& factory);
    // Loads the first picture, shows the window and runs the first step; message 111
    // when no picture of the list can be read.
    bool StartShow();

    bool Advance();
    // Shuffle: StartShow and every new pass through the album (repeating from the first
    // slide, or playing again after the end) put the slides in a new random order, the
    // slide shown last never first.
    void NewPass();
    void LoadAt(int index);
    int NextMarked() const;
    int PrevMarked() const;
    bool AnyMarked() const;
    std::optional<std::string> NextPath() const;
    bool RemoveNext();
    // Removes up to `count` slides from CurrentIndex + 1 on in one pass, never the last
    // remaining slide; returns how many went. (Unreadable slides met one after another
    // leave together: removing them one by one would move the rest of the list each time.)
    int RemoveNext(int count);
    // The same, and then the slides after those for which `alsoRemove` holds, up to the
    // first for which it does not: in the same pass (a million slides of files known to be
    // missing leave in a fraction of a second).
    int RemoveNext(int count, const std::function<bool(const SlideItem&)>& alsoRemove);
    SlideItem& CurrentItem();

    // Copies picture files into `folder` (which ends in '/'): every slide when `all`,
    // otherwise the one on the screen, which during the show's phase 2 (the list has
    // advanced, the old picture is still leaving) is the slide before the current one.
    // Returns how many were copied (save_photos.cpp).
    int SavePhotos(bool all, const std::string& folder, int phase);
    // One slide's picture, named after its title (plus the source's extension) or, without
    // a title, after the source's file name; asks before replacing a file (118) and says
    // when the copy fails (112). 1 when the file was copied, otherwise 0.
    int SaveOnePhoto(int index, const std::string& folder);
    // The name SaveOnePhoto gives the copy of slide `index`; empty when there is none.
    std::string CopyName(int index) const;

    int ItemCount() const { return int(Items.size()); }
    const SlideItem& Item(int index) const { return *Items[size_t(index)]; }
    // The path LoadList uses for an empty path.
    std::string DefaultListPath() const { return ProgramFolder + ProgramName + ".lst"; }

    ShowHost* Window = nullptr;
    int32_t RepeatMode = 1;
    int32_t CurrentIndex = -1;
    int32_t LastIndex = -1;
    bool MarkedOnly = false;
    bool Shuffle = false;         // set from the settings by the show
    std::mt19937_64 Random{std::random_device{}()};  // the shuffle's numbers; tests seed it
    std::string ProgramFolder;
    std::string ProgramName;
    std::vector<std::unique_ptr<SlideItem>> Items;

private:
    MessageBoxHost& Messages;
};
