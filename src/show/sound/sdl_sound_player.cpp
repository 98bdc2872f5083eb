#include "sdl_sound_player.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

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

// A sound file, opened once, for SDL_mixer to read from: the file looked at is the file
// played (no name is looked up twice). Opened without waiting and kept only when it is a
// regular file: SDL_mixer's reads would wait forever on a FIFO that no one writes to, and
// a device never ends. -1 when there is no such file. (O_NONBLOCK means nothing to the
// reads of a regular file.)
int OpenSoundFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// SDL's reader over the open file, which it takes over: closed with the reader (SDL_mixer
// closes it with the sound, or at once when it cannot read it), or here when none is made.
SDL_RWops* SoundReader(int fd) {
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return nullptr;
    }
    SDL_RWops* reader = SDL_RWFromFP(file, SDL_TRUE);
    if (!reader) std::fclose(file);
    return reader;
}

// A Standard MIDI File, bare or in a RIFF "RMID" wrapper. SDL_mixer takes any file named
// .mid as MIDI and FluidSynth then "plays" a broken one by ending at once, which would
// read as a piece played to its end. (Read where it stands: the reader starts at 0.)
bool LooksLikeMidi(int fd) {
    char head[12] = {};
    const ssize_t got = pread(fd, head, sizeof head, 0);
    if (got >= 4 && std::memcmp(head, "MThd", 4) == 0) return true;
    return got == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0;
}

// The kind of music SDL_mixer takes a file for by its ending, as it does for a file it
// opens by name; none: by its first bytes.
Mix_MusicType MusicTypeOf(const std::string& path) {
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return MUS_NONE;
    const char* ending = path.c_str() + dot + 1;
    const auto is = [ending](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (SDL_strcasecmp(ending, name) == 0) return true;
        return false;
    };
    if (is({"WAV"})) return MUS_WAV;
    if (is({"MID", "MIDI", "KAR"})) return MUS_MID;
    if (is({"OGG"})) return MUS_OGG;
    if (is({"OPUS"})) return MUS_OPUS;
    if (is({"FLAC"})) return MUS_FLAC;
    if (is({"MPG", "MPEG", "MP3", "MAD"})) return MUS_MP3;
    if (is({"669", "AMF", "AMS", "DBM", "DSM", "FAR", "IT", "MED", "MDL", "MOD", "MOL", "MTM", "NST", "OKT", "PTM",
            "S3M", "STM", "ULT", "UMX", "WOW", "XM"}))
        return MUS_MOD;
    return MUS_NONE;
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
    const int fd = OpenSoundFile(path);
    if (fd < 0) return;
    if (!OpenMixer()) {
        close(fd);
        return;
    }
    if (SDL_RWops* reader = SoundReader(fd)) Wav = Mix_LoadWAV_RW(reader, 1);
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
    const int fd = OpenSoundFile(path);
    if (fd < 0) return;
    if (!LooksLikeMidi(fd) || !OpenMixer()) {
        close(fd);
        return;
    }
    if (SDL_RWops* reader = SoundReader(fd)) Midi = Mix_LoadMUSType_RW(reader, MusicTypeOf(path), SDL_TRUE);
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
    const int fd = OpenSoundFile(path);
    if (fd < 0) return;
    if (!OpenMixer()) {
        close(fd);
        return;
    }
    if (SDL_RWops* reader = SoundReader(fd)) Music = Mix_LoadMUSType_RW(reader, MusicTypeOf(path), SDL_TRUE);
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
