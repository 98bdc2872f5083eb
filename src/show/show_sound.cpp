// The sound moments: which player a sound path goes to, and stopping it.
#include <cctype>

#include "show_core.h"

namespace {
// Endings of compressed music, besides the WAV and MID kinds of the last three letters.
bool IsMusic(const std::string& path) {
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string ending = path.substr(dot + 1);
    for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ending == "mp3" || ending == "ogg" || ending == "oga" || ending == "opus" || ending == "flac";
}
}  // namespace

void ShowCore::PlaySoundFile(const std::string& path, bool start, bool repeat) {
    if (path.size() < 3) return;
    std::string kind = path.substr(path.size() - 3);
    for (char& c : kind) c = char(std::toupper(static_cast<unsigned char>(c)));
    SoundPlayer& sound = Platform.Sound();
    if (IsMusic(path)) {
        // Looped by the player itself, without a gap, like WAV; stopped with MIDI, whose
        // slot it shares.
        if (start) sound.PlayMusic(path, repeat);
        else sound.StopMusic();
    } else if (kind == "WAV") {
        if (start) sound.PlayWav(path, repeat);
        else sound.StopWav();
    } else if (kind == "MID") {
        if (start) sound.PlayMidi(path);
        else sound.StopMidi(), sound.StopMusic();
    }
}

void ShowCore::StopSounds(bool wav, bool midi) {
    if (wav) PlaySoundFile("wav", false, false);
    if (midi) PlaySoundFile("mid", false, false);
}
