// What the slide list asks of the show window. The show window implements it; tests
// give a fake.
#pragma once

class ShowHost {
public:
    virtual ~ShowHost() = default;
    // Reads, prepares and keeps the picture of the slide after the current one.
    virtual bool LoadNext() = 0;
    virtual void MakeVisible() = 0;
    // One playback step; `preload` when the first picture is already loaded.
    virtual void Step(bool preload) = 0;
};
