// The sound moments: which player a sound path goes to, and stopping it.
#include <cctype>

#include "show_core.h"

void ShowCore::PlaySoundFile(const std::string& path, bool start, bool repeat) {
    if (path.size() < 3) return;
    std::string kind = path.substr(path.size() - 3);
    for (char& c : kind) c = char(std::toupper(static_cast<unsigned char>(c)));
    SoundPlayer& sound = Platform.Sound();
    if (kind == "WAV") {
        if (start) sound.PlayWav(path, repeat);
        else sound.StopWav();
    } else if (kind == "MID") {
        if (start) sound.PlayMidi(path);
        else sound.StopMidi();
    }
}

void ShowCore::StopSounds(bool wav, bool midi) {
    if (wav) PlaySoundFile("wav", false, false);
    if (midi) PlaySoundFile("mid", false, false);
}
