// The user's settings of a show and their home in "Brisu.ini".
#pragma once

#include <cstdint>
#include <string>

struct ShowSettings {
    int32_t PlaySpeed = 1;       // 0 slow, 1 medium, 2 fast, 3 by hand
    int32_t ViewSize = 1;        // 0 small, 1 medium, 2 large, 3 the picture's own size
    int32_t ShowControlBar = 0;  // 0 hidden, 1 shown
    int32_t RepeatMode = 1;      // 0 none, 1 all, 2 marked slides only
    int32_t WannaShowTitle = 1;
    int32_t WannaShowDate = 1;
    int32_t WannaShowMemo = 1;
    uint32_t BGColor = 0;        // 0x00BBGGRR
    std::string ClipPath;        // tiled background picture; empty for the plain colour
    std::string SoundPath;       // ".wav", ".mid", music, a folder of music or a playlist; empty for silence
    int32_t WannaRepeatSound = 1;
    int32_t EffectSpeed = 1;     // 0 slow (50 steps), 1 medium (30), 2 fast (10)
    int32_t InEffect = 11;       // 0 none, 1-10 the effects, 11 random
    int32_t InDirection = 0;
    int32_t OutEffect = 11;
    int32_t OutDirection = 0;
    // Pan and zoom while a photo is shown: 0 off, 1 gentle (10 %), 2 strong (25 %).
    int32_t Motion = 0;
    // Colours: 1 the pictures' colour profiles are honoured (converted to sRGB), 0 shown as
    // stored. [Mode] ColourManagement.
    int32_t ColourManagement = 1;

    // Albums, free intervals and captions from the photos' own data.
    int32_t IntervalMs = 0;          // "IntervalSeconds" in [Mode]; 0: the PlaySpeed's own interval
    int32_t ShowTime = 0;            // [Show Text]: dates from a photo's data also give the time of day
    int32_t Recurse = 0;             // [Album]: a folder album takes its subfolders too
    int32_t Order = 0;               // [Album]: 0 by name, 1 by date taken
    int32_t Shuffle = 0;             // [Album]: each pass in a new random order
    int32_t CaptionsFromPhotos = 0;  // [Album]: list slides without captions take the photo's
    // Music playlists and the screen of the show.
    int32_t MusicShuffle = 0;    // [Background]: 1 plays the tracks of a folder or playlist shuffled
    int32_t Screen = 0;          // [Mode]: 1 the first screen, 2 the second...; 0 the one under the pointer

    bool operator==(const ShowSettings&) const = default;
};

// What the playback derives from the settings.
struct ShowTimings {
    int32_t Interval = 5000;  // ms between the end of an enter effect and the next advance
    bool AutoAdvance = true;
    int32_t InSteps = 30;
    int32_t OutSteps = 30;
};

constexpr const char* kSettingsFileName = "Brisu.ini";
// Screen numbers above this read as the highest: no desk has more.
constexpr int32_t kMaxScreenNumber = 64;

// Every field from the file, with the defaults for what is missing; values outside their
// ranges (only a hand-edited file holds them) are brought to the nearest valid one.
ShowSettings ReadSettings(const std::string& iniPath);
// Every field but ShowControlBar, in the file's customary key order.
bool WriteSettings(const ShowSettings& settings, const std::string& iniPath);
// ShowControlBar alone, as written when a show ends.
bool WriteShowControlBar(int32_t showControlBar, const std::string& iniPath);
// The free interval and the nearest of the three speeds, written when a show ends after
// the + and - keys changed it (IntervalMs 0 removes the key).
bool WriteLiveInterval(const ShowSettings& settings, const std::string& iniPath);
// Interval (IntervalMs, when set, for a timed show), AutoAdvance and the step counts;
// `paused` is cleared for the hand mode.
void DeriveTimings(const ShowSettings& settings, ShowTimings& timings, bool& paused);
