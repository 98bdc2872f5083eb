// brisusound.so: SdlSoundPlayer behind the program's SoundDevice (sound_device.h).
#include "sdl_sound_player.h"
#include "sound_device.h"

namespace {
// SdlSoundPlayer derives from SoundPlayer, not SoundDevice, so this adapter holds one and passes
// every call straight on; it keeps no other state of its own.
class ModuleSoundDevice : public SoundDevice {
public:
    explicit ModuleSoundDevice(std::function<void(bool)> midiFinished) : Player(std::move(midiFinished)) {}
    void ReleaseIfSilent() override { Player.ReleaseIfSilent(); }
    void SetChannelFinished(std::function<void()> finished) override { Player.SetChannelFinished(std::move(finished)); }
    void LeaveForExit() override { Player.LeaveForExit(); }
    void PlayWav(const std::string& path, bool loop) override { Player.PlayWav(path, loop); }
    void StopWav() override { Player.StopWav(); }
    void PlayMidi(const std::string& path) override { Player.PlayMidi(path); }
    void StopMidi() override { Player.StopMidi(); }
    void PlayMusic(const std::string& path, bool loop) override { Player.PlayMusic(path, loop); }
    void StopMusic() override { Player.StopMusic(); }
    bool MusicPlaying() const override { return Player.MusicPlaying(); }
    void FadeOut(int durationMs) override { Player.FadeOut(durationMs); }

private:
    // Held by value, so deleting the device runs the player's destructor too.
    SdlSoundPlayer Player;
};
}  // namespace

// C linkage keeps the name unmangled, so that it can be looked up by name, and default visibility
// exports it even from a build that hides its symbols. The caller owns the result.
extern "C" __attribute__((visibility("default"))) SoundDevice* BrisuMakeSoundDevice(
    uint32_t version, std::function<void(bool successful)> midiFinished) {
    return version == kSoundDeviceVersion ? new ModuleSoundDevice(std::move(midiFinished)) : nullptr;
}
