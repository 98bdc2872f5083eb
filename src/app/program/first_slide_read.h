// The first slide's read, begun on a thread of its own as the program starts: the read
// overlaps the window system's start and the making of the show window, and the show takes
// it as its own first read when it asks for the same one (PrefetchedRead).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "prefetched_read.h"

// `screenHeight` runs on the read's thread: the height in device pixels of the screen the
// show will cover, as far as it can be told before the window system is up; 0 when it
// cannot (then nothing is read). The settings file is read there too; the album is loaded
// there as the show loads it, silently (the show loads it again, with its messages). Nothing
// is read for the settings sheet alone, a screen chosen on the command line, a shuffled
// album or one by date.
// `first`, when given, is a read of the program's own pictures (with colour management on),
// run once whatever else happens: on a thread of its own beside the slide's read when the
// settings manage colour too, else on this thread before the slide's read (a decoder
// plug-in's colour management is the process's, set for each read).
std::shared_ptr<PrefetchedRead> StartFirstSlideRead(std::vector<std::string> arguments, std::string programFolder,
                                                    std::string settingsPath, std::function<int()> screenHeight,
                                                    std::function<void()> first = nullptr);
