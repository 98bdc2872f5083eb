// The show's sound player as the program holds it. SDL2_mixer and the libraries it brings
// (FluidSynth, PulseAudio, JACK, libsndfile, GLib... some 50, about 20 ms of every start
// just to load) live in a plug-in of their own, brisusound.so beside the program, linked
// with them as usual; the program loads it the first time a sound is to play, so a show
// with no sound never loads them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "show_platform.h"

// What the program asks of the player besides the show's SoundPlayer; as SdlSoundPlayer's.
class SoundDevice : public SoundPlayer {
public:
    // Frees what has ended by itself and closes the device when nothing is left.
    virtual void ReleaseIfSilent() = 0;
    // Told on SDL's audio thread when the WAV channel ends by itself (post, nothing more).
    virtual void SetChannelFinished(std::function<void()> finished) = 0;
    // The program is ending: every sound stops at once (see SdlSoundPlayer::LeaveForExit).
    virtual void LeaveForExit() = 0;
};

// The plug-in's one entry point: a player for a program of the same interface version,
// none for another. `midiFinished` as SdlSoundPlayer's.
constexpr uint32_t kSoundDeviceVersion = 1;
using MakeSoundDeviceFn = SoundDevice* (*)(uint32_t version, std::function<void(bool successful)> midiFinished);

// The program's player: loads the plug-in from the program folder when a sound is first to
// play; until then (and for good when the plug-in cannot be loaded) it plays nothing and
// costs nothing. One per process, on the program's thread.
class LoadedSoundPlayer : public SoundDevice {
public:
    explicit LoadedSoundPlayer(std::function<void(bool successful)> midiFinished);
    ~LoadedSoundPlayer() override;
    LoadedSoundPlayer(const LoadedSoundPlayer&) = delete;
    LoadedSoundPlayer& operator=(const LoadedSoundPlayer&) = delete;

    // Whether the plug-in has been loaded.
    bool Loaded() const { return Device != nullptr; }

    void ReleaseIfSilent() override;
    void SetChannelFinished(std::function<void()> finished) override;
    void LeaveForExit() override;
    void PlayWav(const std::string& path, bool loop) override;
    void StopWav() override;
    void PlayMidi(const std::string& path) override;
    void StopMidi() override;
    void PlayMusic(const std::string& path, bool loop) override;
    void StopMusic() override;
    bool MusicPlaying() const override;
    void FadeOut(int durationMs) override;

private:
    // The plug-in's player, made on first use; none when it cannot be loaded.
    SoundDevice* Load();
    std::function<void(bool)> MidiFinished;
    std::function<void()> ChannelFinished;
    std::unique_ptr<SoundDevice> Device;
    bool Tried = false;
};
