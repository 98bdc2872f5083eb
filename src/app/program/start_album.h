// The album the command line names: folders and pictures, a list file, or the program's
// list; the same for the show and for the first slide's early read.
#pragma once

#include "command_line.h"
#include "show_settings.h"
#include "slide_list.h"

// Loads it (the list's own messages shown through the album's host). `byDate` says
// whether the album is then to go by the date each photo was taken (Order=1, not for a
// list, which keeps its own order).
bool LoadStartAlbum(SlideList& album, const StartRequest& request, const ShowSettings& settings, bool& byDate);
