// The show core as the video plays it: pictures it cannot read are skipped, as the show
// skips them, and said on standard error.
#pragma once

#include <cstdio>

#include "show_core.h"

class VideoShow : public ShowCore {
public:
    using ShowCore::ShowCore;

    bool LoadNext() override {
        const int before = Slides.ItemCount();
        const int next = Slides.CurrentIndex + 1;
        std::vector<std::string> ahead;
        for (int i = std::max(next, 0); i < before; ++i) ahead.push_back(Slides.Item(i).Path);
        const bool loaded = ShowCore::LoadNext();
        // The show removes unreadable slides one by one, each time the one after the current.
        const int removed = before - Slides.ItemCount();
        for (int i = 0; i < removed && i < int(ahead.size()); ++i)
            std::fprintf(stderr, "brisu-render: skipped %s: the picture cannot be read\n", ahead[size_t(i)].c_str());
        return loaded;
    }
};
