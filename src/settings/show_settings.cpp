/*
 * Carries a ShowSettings between memory and a profile file, and derives the playback's timings
 * from it. Each reader and writer builds its own ProfileFile from the path. A writer thus starts
 * from the lines now on disk, changes its keys in memory and stores them with one Save, which
 * keeps the lines it does not name. Ranges are enforced when reading; the writers store what they
 * are given. DeriveTimings touches no file and works on the values as read.
 */
#include "show_settings.h"

#include <algorithm>

#include "play_interval.h"
#include "profile_file.h"

namespace {
// Readers and writers share these section names: a section spelled differently on one side would
// make its keys read back as defaults.
constexpr const char* kMode = "Mode";
constexpr const char* kRepeat = "Repeat";
constexpr const char* kShowText = "Show Text";
constexpr const char* kBackground = "Background";
constexpr const char* kEffect = "Effect";
constexpr const char* kAlbum = "Album";

// Both bounds are valid values: with 0 to 3, a stored 7 reads as 3 and -2 as 0.
int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }
}  // namespace

ShowSettings ReadSettings(const std::string& iniPath) {
    const ProfileFile file(iniPath);
    ShowSettings s;
    // Stays untouched, so that a missing or blank number falls back to the struct's own initial
    // value. The colour parts, the paths and the interval have their fallbacks written out in
    // their own lines instead.
    const ShowSettings d;
    s.PlaySpeed = Clamp(file.GetInt(kMode, "PlaySpeed", d.PlaySpeed), 0, 3);
    s.ViewSize = Clamp(file.GetInt(kMode, "ViewSize", d.ViewSize), 0, 3);
    s.ShowControlBar = Clamp(file.GetInt(kMode, "ShowControlBar", d.ShowControlBar), 0, 1);
    s.RepeatMode = Clamp(file.GetInt(kRepeat, "RepeatMode", d.RepeatMode), 0, 2);
    s.WannaShowTitle = Clamp(file.GetInt(kShowText, "WannaShowTitle", d.WannaShowTitle), 0, 1);
    s.WannaShowDate = Clamp(file.GetInt(kShowText, "WannaShowDate", d.WannaShowDate), 0, 1);
    s.WannaShowMemo = Clamp(file.GetInt(kShowText, "WannaShowMemo", d.WannaShowMemo), 0, 1);
    // Each component keeps its low 8 bits.
    const uint32_t red = uint32_t(file.GetInt(kBackground, "BGColorR", 0)) & 0xFF;
    const uint32_t green = uint32_t(file.GetInt(kBackground, "BGColorG", 0)) & 0xFF;
    const uint32_t blue = uint32_t(file.GetInt(kBackground, "BGColorB", 0)) & 0xFF;
    // Red is the lowest byte: 255, 128 and 0 give 0x000080FF. Without the masks a green of 256
    // would spill into blue; with them it reads as 0, and -1 as 255.
    s.BGColor = red | green << 8 | blue << 16;
    s.ClipPath = file.GetString(kBackground, "ClipPath", "");
    s.SoundPath = file.GetString(kBackground, "SoundPath", "");
    s.WannaRepeatSound = Clamp(file.GetInt(kBackground, "WannaRepeatSound", d.WannaRepeatSound), 0, 1);
    s.EffectSpeed = Clamp(file.GetInt(kEffect, "EffectSpeed", d.EffectSpeed), 0, 2);
    s.InEffect = Clamp(file.GetInt(kEffect, "InEffect", d.InEffect), 0, 11);
    s.InDirection = Clamp(file.GetInt(kEffect, "InDirection", d.InDirection), 0, 8);
    s.OutEffect = Clamp(file.GetInt(kEffect, "OutEffect", d.OutEffect), 0, 11);
    s.OutDirection = Clamp(file.GetInt(kEffect, "OutDirection", d.OutDirection), 0, 8);
    s.Motion = Clamp(file.GetInt(kEffect, "Motion", d.Motion), 0, 2);
    // Albums, free intervals and captions from the photos' own data.
    s.IntervalMs = ParseIntervalSeconds(file.GetString(kMode, "IntervalSeconds", "")).value_or(0);
    s.ShowTime = Clamp(file.GetInt(kShowText, "ShowTime", d.ShowTime), 0, 1);
    s.Recurse = Clamp(file.GetInt(kAlbum, "Recurse", d.Recurse), 0, 1);
    s.Order = Clamp(file.GetInt(kAlbum, "Order", d.Order), 0, 1);
    s.Shuffle = Clamp(file.GetInt(kAlbum, "Shuffle", d.Shuffle), 0, 1);
    s.CaptionsFromPhotos = Clamp(file.GetInt(kAlbum, "CaptionsFromPhotos", d.CaptionsFromPhotos), 0, 1);
    // Music playlists and the screen of the show.
    s.MusicShuffle = Clamp(file.GetInt(kBackground, "MusicShuffle", d.MusicShuffle), 0, 1);
    // The bound is a fixed number, not the count of screens attached, so the result may name a
    // screen that is not there.
    s.Screen = Clamp(file.GetInt(kMode, "Screen", d.Screen), 0, kMaxScreenNumber);
    // Colours.
    s.ColourManagement = Clamp(file.GetInt(kMode, "ColourManagement", d.ColourManagement), 0, 1);
    return s;
}

// Nothing reaches the disk before Save. Two writers of the same file must not overlap: the later
// Save would put back the lines it had read before the other one's change.
bool WriteSettings(const ShowSettings& s, const std::string& iniPath) {
    ProfileFile file(iniPath);
    file.SetInt(kMode, "PlaySpeed", s.PlaySpeed);
    file.SetInt(kMode, "ViewSize", s.ViewSize);
    file.SetInt(kRepeat, "RepeatMode", s.RepeatMode);
    file.SetInt(kShowText, "WannaShowTitle", s.WannaShowTitle);
    file.SetInt(kShowText, "WannaShowDate", s.WannaShowDate);
    file.SetInt(kShowText, "WannaShowMemo", s.WannaShowMemo);
    // The reverse of the packing in ReadSettings: 0x000080FF is stored as 255, 128 and 0. The top
    // byte is dropped.
    file.SetInt(kBackground, "BGColorR", int32_t(s.BGColor & 0xFF));
    file.SetInt(kBackground, "BGColorG", int32_t((s.BGColor >> 8) & 0xFF));
    file.SetInt(kBackground, "BGColorB", int32_t((s.BGColor >> 16) & 0xFF));
    file.SetString(kBackground, "ClipPath", s.ClipPath);
    file.SetString(kBackground, "SoundPath", s.SoundPath);
    file.SetInt(kBackground, "WannaRepeatSound", s.WannaRepeatSound);
    file.SetInt(kEffect, "EffectSpeed", s.EffectSpeed);
    file.SetInt(kEffect, "InEffect", s.InEffect);
    file.SetInt(kEffect, "InDirection", s.InDirection);
    file.SetInt(kEffect, "OutEffect", s.OutEffect);
    file.SetInt(kEffect, "OutDirection", s.OutDirection);
    file.SetInt(kEffect, "Motion", s.Motion);
    // Albums, free intervals and captions from the photos' own data.
    if (s.IntervalMs > 0) file.SetString(kMode, "IntervalSeconds", FormatIntervalSeconds(s.IntervalMs));
    else file.RemoveKey(kMode, "IntervalSeconds");
    file.SetInt(kShowText, "ShowTime", s.ShowTime);
    file.SetInt(kAlbum, "Recurse", s.Recurse);
    file.SetInt(kAlbum, "Order", s.Order);
    file.SetInt(kAlbum, "Shuffle", s.Shuffle);
    file.SetInt(kAlbum, "CaptionsFromPhotos", s.CaptionsFromPhotos);
    // Music playlists and the screen of the show.
    file.SetInt(kBackground, "MusicShuffle", s.MusicShuffle);
    file.SetInt(kMode, "Screen", s.Screen);
    // Colours.
    file.SetInt(kMode, "ColourManagement", s.ColourManagement);
    return file.Save();
}

// Speed and interval go out in one Save because DeriveTimings combines them: an old
// IntervalSeconds left in the file would override the new speed's own interval.
bool WriteLiveInterval(const ShowSettings& s, const std::string& iniPath) {
    ProfileFile file(iniPath);
    file.SetInt(kMode, "PlaySpeed", s.PlaySpeed);
    if (s.IntervalMs > 0) file.SetString(kMode, "IntervalSeconds", FormatIntervalSeconds(s.IntervalMs));
    else file.RemoveKey(kMode, "IntervalSeconds");
    return file.Save();
}

// Takes the other values from the disk, not from the running show, so changes held in memory alone
// are not stored with it.
bool WriteShowControlBar(int32_t showControlBar, const std::string& iniPath) {
    ProfileFile file(iniPath);
    file.SetInt(kMode, "ShowControlBar", showControlBar);
    return file.Save();
}

// Updates `t` in place. In hand mode Interval keeps what the caller had there, 5000 in a fresh
// ShowTimings.
void DeriveTimings(const ShowSettings& s, ShowTimings& t, bool& paused) {
    // This is the speed's own interval, which a free one then replaces: speed 1 with IntervalMs
    // 7000 sets 5000 here and ends at 7000.
    switch (s.PlaySpeed) {
        case 0: t.Interval = 10000; break;
        case 1: t.Interval = 5000; break;
        case 2: t.Interval = 500; break;
        default: break;  // by hand: unchanged
    }
    // A free interval holds for any timed speed; PlaySpeed keeps the nearest for older readers.
    if (s.IntervalMs > 0 && s.PlaySpeed != 3) t.Interval = s.IntervalMs;
    t.AutoAdvance = s.PlaySpeed != 3;
    // Timed speeds leave `paused` alone, so a paused show stays paused when its speed changes.
    if (s.PlaySpeed == 3) paused = false;
    // Enter and leave effects get the same count; an EffectSpeed other than 0 or 2 counts as
    // medium.
    t.InSteps = t.OutSteps = s.EffectSpeed == 0 ? 50 : s.EffectSpeed == 2 ? 10 : 30;
}
