/*
 * Forwards sound requests to a device made by a plug-in library, which is opened with the first
 * request to play something. The play calls go through Load(), while stopping, fading, releasing
 * and querying use a device that already exists and otherwise do nothing. The channel callback is
 * also kept here, so it reaches the device whether it is set before or after loading.
 */
#include <dlfcn.h>

#include "picture_files.h"
#include "sound_device.h"

LoadedSoundPlayer::LoadedSoundPlayer(std::function<void(bool successful)> midiFinished)
    : MidiFinished(std::move(midiFinished)) {}

// The plug-in stays loaded to the end of the process: its audio thread may still run.
LoadedSoundPlayer::~LoadedSoundPlayer() = default;

SoundDevice* LoadedSoundPlayer::Load() {
    // One attempt only: after a failed load Device stays null, and later play calls return
    // silently without trying the library again.
    if (Tried) return Device.get();
    Tried = true;
    void* library = dlopen((ExecutableFolder() + "brisusound.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto make = library ? reinterpret_cast<MakeSoundDeviceFn>(dlsym(library, "BrisuMakeSoundDevice")) : nullptr;
    if (make) Device.reset(make(kSoundDeviceVersion, MidiFinished));
    if (Device && ChannelFinished) Device->SetChannelFinished(ChannelFinished);
    return Device.get();
}

void LoadedSoundPlayer::ReleaseIfSilent() {
    if (Device) Device->ReleaseIfSilent();
}

void LoadedSoundPlayer::SetChannelFinished(std::function<void()> finished) {
    ChannelFinished = std::move(finished);
    if (Device) Device->SetChannelFinished(ChannelFinished);
}

void LoadedSoundPlayer::LeaveForExit() {
    if (Device) Device->LeaveForExit();
}

void LoadedSoundPlayer::PlayWav(const std::string& path, bool loop) {
    if (SoundDevice* device = Load()) device->PlayWav(path, loop);
}

void LoadedSoundPlayer::StopWav() {
    if (Device) Device->StopWav();
}

void LoadedSoundPlayer::PlayMidi(const std::string& path) {
    if (SoundDevice* device = Load()) device->PlayMidi(path);
}

void LoadedSoundPlayer::StopMidi() {
    if (Device) Device->StopMidi();
}

void LoadedSoundPlayer::PlayMusic(const std::string& path, bool loop) {
    if (SoundDevice* device = Load()) device->PlayMusic(path, loop);
}

void LoadedSoundPlayer::StopMusic() {
    if (Device) Device->StopMusic();
}

// Also false without a device, so a plug-in that failed to load looks to the caller like a track
// that would not play.
bool LoadedSoundPlayer::MusicPlaying() const { return Device && Device->MusicPlaying(); }

void LoadedSoundPlayer::FadeOut(int durationMs) {
    if (Device) Device->FadeOut(durationMs);
}
