#pragma once

#include <string>

// One slide of the album: a picture and its captions, as the list file gives them.
struct SlideItem {
    std::string Path;  // as written in the list file
    std::string Title;
    std::string Date;  // free text
    std::string Memo;
    bool Marked = false;  // for the marked-slides navigation; nothing sets it yet
    // A photo of a folder album or named on the command line: its title, date and memo
    // come from the photo's own data, its file name standing in for a missing title.
    bool CaptionsFromPhoto = false;
    // Which caption lines the list file gave (a list slide takes only the others from its
    // photo, and only when asked to).
    bool HasTitleLine = false, HasDateLine = false, HasMemoLine = false;
    bool CaptionsRead = false;  // the photo's data has been looked at
    // When the photo was taken, from its own data ("YYYY-MM-DD HH:MM:SS", the time part
    // optional); empty when unknown. Date is then shown from it.
    std::string TakenAt;
};
