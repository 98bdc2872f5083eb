// The sound moments: which player a sound path goes to, and stopping it; the tracks of a
// folder or playlist one after the other, and the fade at the show's own end.
#include <cctype>

#include "show_core.h"
#include "sound_source.h"
#include "track_order.h"

namespace {
// Endings of compressed music, besides the WAV and MID kinds of the last three letters.
bool IsMusic(const std::string& path) {
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string ending = path.substr(dot + 1);
    for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ending == "mp3" || ending == "ogg" || ending == "oga" || ending == "opus" || ending == "flac";
}

bool IsTrackList(const std::string& path) {
    const SoundSource source = SoundSourceOf(path);
    return source == SoundSource::Folder || source == SoundSource::Playlist;
}

// A pass through the whole list shorter than this played nothing a listener heard (every
// track ended at once): the list does not start again, or it would spin.
constexpr double kShortestPassMs = 1000;
}  // namespace

void ShowCore::PlaySoundFile(const std::string& path, bool start, bool repeat) {
    if (start && IsTrackList(path)) {
        // The sound test of the background page: the list's first track, once.
        const std::vector<std::string> tracks = SoundTracks(path);
        if (MusicOn) MusicOn = false, MusicResume = true;
        if (!tracks.empty()) Platform.Sound().PlayMusic(tracks.front(), false);
        return;
    }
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
        if (start) {
            sound.PlayMidi(path);
        } else {
            sound.StopMidi(), sound.StopMusic();
            // A list stopped in the middle goes on with the same track when it starts again.
            if (MusicOn) MusicOn = false, MusicResume = true;
        }
    }
}

void ShowCore::StopSounds(bool wav, bool midi) {
    if (wav) PlaySoundFile("wav", false, false);
    if (midi) PlaySoundFile("mid", false, false);
}

void ShowCore::StartBackgroundSound() {
    StopSounds(true, true);
    if (!IsTrackList(Settings.SoundPath)) {
        MusicTracks.clear();
        MusicResume = false;
        PlaySoundFile(Settings.SoundPath, true, Settings.WannaRepeatSound != 0);
        return;
    }
    if (!MusicResume || MusicTrack >= MusicTracks.size()) {
        MusicTracks = SoundTracks(Settings.SoundPath);
        if (Settings.MusicShuffle) MusicTracks = ShuffledTracks(std::move(MusicTracks), uint64_t(RandomClock()));
        MusicTrack = 0;
        MusicPassStartMs = Platform.NowMs();
    }
    MusicResume = false;
    PlayMusicTrack();
}

void ShowCore::PlayMusicTrack() {
    SoundPlayer& sound = Platform.Sound();
    // Every track once in its turn, whatever its kind; one that cannot be played is passed.
    for (; MusicTrack < MusicTracks.size(); ++MusicTrack) {
        sound.PlayMusic(MusicTracks[MusicTrack], false);
        if (sound.MusicPlaying()) {
            MusicOn = true;
            return;
        }
    }
    MusicOn = false;
    // The end of the list, reached by passing the tracks that would not play.
    if (!Settings.WannaRepeatSound || MusicTracks.empty() || Platform.NowMs() - MusicPassStartMs < kShortestPassMs) {
        MusicTrack = 0;
        return;
    }
    NextMusicTrack();
}

void ShowCore::NextMusicTrack() {
    ++MusicTrack;
    if (MusicTrack >= MusicTracks.size()) {
        MusicTrack = 0;
        // Once through the list, unless it repeats; a pass that played nothing is not
        // tried again.
        if (!Settings.WannaRepeatSound || Platform.NowMs() - MusicPassStartMs < kShortestPassMs) {
            MusicOn = false;
            return;
        }
        if (Settings.MusicShuffle) MusicTracks = ShuffledTracks(std::move(MusicTracks), uint64_t(RandomClock()));
        MusicPassStartMs = Platform.NowMs();
    }
    PlayMusicTrack();
}

void ShowCore::FadeOutSound() {
    MusicOn = false;
    MusicResume = false;
    MusicTrack = 0;
    Platform.Sound().FadeOut(kSoundFadeMs);
    // Played again from the start (by hand, after the end), the show has its sound again.
    SoundPending = true;
}
