#include "sdl_sound_player.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <SDL_mixer.h>

std::atomic<SdlSoundPlayer*> SdlSoundPlayer::Current{nullptr};

namespace {
// CD-quality stereo; a 2048-frame buffer (46 ms) keeps the mixer thread relaxed.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 2048;

// General MIDI soundfonts of Debian's packages, the alternatives link first.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// Only regular files are given to SDL_mixer: its reads would wait forever on a FIFO that no
// one writes to, and a device never ends. (stat does not open the file, so it cannot wait.)
bool RegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A Standard MIDI File, bare or in a RIFF "RMID" wrapper. SDL_mixer takes any file named
// .mid as MIDI and FluidSynth then "plays" a broken one by ending at once, which would
// read as a piece played to its end.
bool LooksLikeMidi(const std::string& path) {
    char head[12] = {};
    if (!RegularFile(path)) return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got >= 4 && std::memcmp(head, "MThd", 4) == 0) return true;
    return got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0;
}

// alsa-lib reports every failed attempt to open a device on stderr: without a sound card
// a screenful before the dummy driver takes over. Quiet while the drivers are tried only.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void SetAlsaErrorHandler(AlsaErrorHandler handler) {
    static void* const alsa = dlopen("libasound.so.2", RTLD_LAZY);  // the copy SDL loads too
    if (!alsa) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(handler);
}

bool TryOpen() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, kChannels, kBufferFrames) == 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

bool TryOpenQuietly() {
    SetAlsaErrorHandler(&QuietAlsaError);
    const bool opened = TryOpen();
    SetAlsaErrorHandler(nullptr);  // alsa-lib's own again
    return opened;
}

// FluidSynth needs a soundfont; SDL_mixer's own default path is not one Debian installs.
void ChooseSoundFont() {
    if (SDL_getenv("SDL_SOUNDFONTS")) return;  // the user's choice
    for (const char* path : kSoundFonts) {
        if (access(path, R_OK) == 0) {
            Mix_SetSoundFonts(path);
            return;
        }
    }
}
}  // namespace

SdlSoundPlayer::SdlSoundPlayer(std::function<void(bool successful)> midiFinished)
    : MidiFinished(std::move(midiFinished)) {
    // SDL would take SIGINT and SIGTERM for quit events of its own that nothing reads;
    // the program ends on them itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

SdlSoundPlayer::~SdlSoundPlayer() {
    if (!Opened) return;
    Mix_HookMusicFinished(nullptr);  // a piece ended by the player's end is not reported
    Mix_ChannelFinished(nullptr);
    Current.store(nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (Wav) Mix_FreeChunk(Wav);
    if (Midi) Mix_FreeMusic(Midi);
    if (Music) Mix_FreeMusic(Music);
    Wav = nullptr, Midi = Music = nullptr;
    CloseMixer();
}

void SdlSoundPlayer::CloseMixer() {
    if (!Opened) return;
    Mix_HookMusicFinished(nullptr);
    Mix_ChannelFinished(nullptr);
    Current.store(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Opened = false;
    WavChannel = -1;
}

void SdlSoundPlayer::ReleaseIfSilent() {
    if (!Opened) return;
    if (Wav && (WavChannel < 0 || !Mix_Playing(WavChannel))) {
        Mix_FreeChunk(Wav);
        Wav = nullptr;
        WavChannel = -1;
    }
    if ((Midi || Music) && !Mix_PlayingMusic()) {
        // Ended already: halting reports nothing more.
        Halting.store(true);
        Mix_HaltMusic();
        Halting.store(false);
        if (Midi) Mix_FreeMusic(Midi);
        if (Music) Mix_FreeMusic(Music);
        Midi = Music = nullptr;
    }
    if (!Wav && !Midi && !Music) CloseMixer();
}

void SdlSoundPlayer::WavFinished(int) {
    SdlSoundPlayer* player = Current.load();
    if (player && player->ChannelFinished) player->ChannelFinished();
}

void SdlSoundPlayer::LeaveForExit() {
    if (!Opened) return;
    Mix_HookMusicFinished(nullptr);
    Current.store(nullptr);
    // Paused under the device's lock: once this returns the mixer's callback runs no
    // more. (SDL_mixer does not say which device it opened; it is the only one open.)
    for (SDL_AudioDeviceID id = 1; id <= 16; ++id)
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) SDL_PauseAudioDevice(id, 1);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (Wav) Mix_FreeChunk(Wav);
    if (Midi) Mix_FreeMusic(Midi);
    if (Music) Mix_FreeMusic(Music);
    Wav = nullptr, Midi = Music = nullptr;
    WavChannel = -1;
    Opened = false;
    Left = true;  // nothing opens the device again
}

bool SdlSoundPlayer::OpenMixer() {
    if (Opened) return true;
    if (Left) return false;
    // SDL_AUDIODRIVER (or the hint) may already name the dummy driver, as the tests do.
    const char* driver = SDL_getenv("SDL_AUDIODRIVER");
    if (TryOpenQuietly()) {
        const char* current = SDL_GetCurrentAudioDriver();
        Dummy = current && SDL_strcmp(current, "dummy") == 0;
        Opened = true;
    } else if (!(driver && SDL_strcmp(driver, "dummy") == 0)) {
        // No sound device: the dummy driver keeps the timing of a real one.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        Dummy = true;
        Opened = TryOpen();
    }
    if (!Opened) return false;
    ChooseSoundFont();
    Mix_Init(MIX_INIT_MID);  // without MIDI support Mix_LoadMUS fails: silent
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_OPUS | MIX_INIT_FLAC);  // each one missing: that kind is silent
    Current.store(this);
    Mix_HookMusicFinished(&SdlSoundPlayer::MusicFinished);
    Mix_ChannelFinished(&SdlSoundPlayer::WavFinished);
    return true;
}

void SdlSoundPlayer::PlayWav(const std::string& path, bool loop) {
    StopWav();
    if (!RegularFile(path) || !OpenMixer()) return;
    Wav = Mix_LoadWAV(path.c_str());
    if (Wav) {
        WavChannel = Mix_PlayChannel(-1, Wav, loop ? -1 : 0);
        if (WavChannel < 0) {
            Mix_FreeChunk(Wav);
            Wav = nullptr;
        }
    }
    ReleaseIfSilent();  // nothing to play after all
}

void SdlSoundPlayer::StopWav() {
    if (!Opened || !Wav) return;
    Mix_HaltChannel(WavChannel);  // the chunk is released by the mixer only after this
    Mix_FreeChunk(Wav);
    Wav = nullptr;
    WavChannel = -1;
    ReleaseIfSilent();
}

void SdlSoundPlayer::PlayMidi(const std::string& path) {
    StopMusic();
    StopMidi();
    if (!LooksLikeMidi(path) || !OpenMixer()) return;
    Midi = Mix_LoadMUS(path.c_str());
    if (Midi && Mix_PlayMusic(Midi, 0) != 0) {
        Mix_FreeMusic(Midi);
        Midi = nullptr;
    }
    ReleaseIfSilent();
}

void SdlSoundPlayer::StopMidi() {
    if (!Opened || !Midi) return;
    // Halting a piece that still plays runs the hook at once, here; one that has ended
    // already is not reported again.
    Halting.store(true);
    Mix_HaltMusic();
    Halting.store(false);
    Mix_FreeMusic(Midi);
    Midi = nullptr;
    ReleaseIfSilent();
}

void SdlSoundPlayer::PlayMusic(const std::string& path, bool loop) {
    StopMidi();
    StopMusic();
    if (!RegularFile(path) || !OpenMixer()) return;
    Music = Mix_LoadMUS(path.c_str());
    // -1: SDL_mixer's decoder starts again at the end of the stream, without a gap.
    if (Music && Mix_PlayMusic(Music, loop ? -1 : 0) != 0) {
        Mix_FreeMusic(Music);
        Music = nullptr;
    }
    ReleaseIfSilent();
}

void SdlSoundPlayer::StopMusic() {
    if (!Opened || !Music) return;
    Halting.store(true);
    Mix_HaltMusic();
    Halting.store(false);
    Mix_FreeMusic(Music);
    Music = nullptr;
    ReleaseIfSilent();
}

bool SdlSoundPlayer::MusicPlaying() const { return Opened && (Music || Midi) && Mix_PlayingMusic() != 0; }

void SdlSoundPlayer::FadeOut(int durationMs) {
    if (!Opened) return;
    if (Wav && WavChannel >= 0) Mix_FadeOutChannel(WavChannel, durationMs);
    if ((Music || Midi) && Mix_PlayingMusic()) Mix_FadeOutMusic(durationMs);
}

void SdlSoundPlayer::MusicFinished() {
    SdlSoundPlayer* player = Current.load();
    if (!player || !player->MidiFinished) return;
    player->MidiFinished(!player->Halting.load());
}
