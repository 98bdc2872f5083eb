// The show's background sound on SDL2_mixer: WAV files on a mixer channel, once or looped
// without a gap, and MIDI files as music, played once, with the end of the piece reported;
// compressed music files (MP3, Ogg, FLAC) as music too, once or looped without a gap.
// Without a sound device the player runs on SDL's dummy driver, which consumes audio in
// real time, so a piece still ends on time and the show behaves the same, in silence.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "show_platform.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

class SdlSoundPlayer : public SoundPlayer {
public:
    // `midiFinished` reports the end of a MIDI piece: true when it played to its end, false
    // when it was stopped (StopMidi, a new PlayMidi, the player's destruction excepted).
    // At a natural end it runs on SDL's audio thread with the mixer locked: it must only
    // hand the news over to its own thread (post it) and call no SDL_mixer function. After
    // a stop it runs at once, on the thread that stopped the piece.
    // One player per process: SDL_mixer's music hook is global.
    explicit SdlSoundPlayer(std::function<void(bool successful)> midiFinished);
    ~SdlSoundPlayer() override;
    SdlSoundPlayer(const SdlSoundPlayer&) = delete;
    SdlSoundPlayer& operator=(const SdlSoundPlayer&) = delete;

    // The sound device is opened only when a sound is to play, and closed again once no
    // sound is left (stopped, or ended by itself and released): a show without sound
    // costs no start-up time and no wakeups of SDL's audio thread.
    //
    // False when the mixer cannot be opened even on the dummy driver: every operation then
    // does nothing. (Opens it to find out.)
    bool Available() { return OpenMixer(); }
    bool DeviceOpen() const { return Opened; }
    // Frees what has ended by itself (a WAV played once, a piece of music at its end) and
    // closes the device when nothing is left. On the player's own thread.
    void ReleaseIfSilent();
    // Told on SDL's audio thread when the WAV channel ends by itself; like `midiFinished`
    // it must only post to the player's thread, which then calls ReleaseIfSilent.
    void SetChannelFinished(std::function<void()> finished) { ChannelFinished = std::move(finished); }
    // Whether the sound is heard, or consumed by the dummy driver.
    bool OnDummyDriver() const { return Dummy; }

    // The program is ending: every sound stops at once and the synthesiser is freed, the
    // device is paused (its thread renders nothing more) and left for the end of the
    // process to close. Closing it here would wait out the buffers: SDL's audio thread
    // lets a closing device go only after two buffers' time, and a driver may drain its
    // own first. The player does nothing afterwards; its destruction closes nothing.
    void LeaveForExit();

    void PlayWav(const std::string& path, bool loop) override;
    void StopWav() override;
    void PlayMidi(const std::string& path) override;
    void StopMidi() override;
    // Music files share the music slot with MIDI: each stops the other. Their end is
    // reported like a MIDI piece's (through `midiFinished`); a looped piece never ends.
    void PlayMusic(const std::string& path, bool loop) override;
    void StopMusic() override;
    bool MusicPlaying() const override;
    // The WAV channel and the music fade out together; their ends come as usual (a piece
    // faded out is reported as played to its end).
    void FadeOut(int durationMs) override;

private:
    bool OpenMixer();
    void CloseMixer();
    static void MusicFinished();
    static void WavFinished(int channel);
    std::function<void()> ChannelFinished;

    std::function<void(bool)> MidiFinished;
    bool Opened = false;
    bool Left = false;  // LeaveForExit ran
    bool Dummy = false;
    int WavChannel = -1;
    Mix_Chunk* Wav = nullptr;
    Mix_Music* Midi = nullptr;
    Mix_Music* Music = nullptr;
    // Set around Mix_HaltMusic, which calls the hook at once: that end is a stop.
    std::atomic<bool> Halting{false};

    static std::atomic<SdlSoundPlayer*> Current;
};
