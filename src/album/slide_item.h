#pragma once

#include <string>

// One slide of the album: a picture and its captions, as the list file gives them.
struct SlideItem {
    std::string Path;  // as written in the list file
    std::string Title;
    std::string Date;  // free text
    std::string Memo;
    bool Marked = false;  // for the marked-slides navigation; nothing sets it yet
};
