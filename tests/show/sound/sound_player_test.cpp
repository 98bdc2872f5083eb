// The background sound player on SDL's dummy driver (set by ctest): it consumes audio in
// real time, so pieces end as they would on a sound card.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "player_fixture.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "sdl_sound_player.h"
#include "show/sound/mixer_state.h"
#include "show/quiet_platform.h"
#include "show_core.h"

namespace {

using Clock = std::chrono::steady_clock;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// A one-track MIDI file of `notes` notes, each held for `noteTicks` at 480 ticks per
// quarter and the default 120 beats per minute (one tick = 1.04 ms).
void WriteMidi(const std::string& path, int notes, int noteTicks) {
    std::vector<uint8_t> track;
    for (int i = 0; i < notes; ++i) {
        track.insert(track.end(), {0x00, 0x90, uint8_t(72 + i), 0x60});
        track.push_back(uint8_t(0x80 | (noteTicks >> 7)));
        track.push_back(uint8_t(noteTicks & 0x7F));
        track.insert(track.end(), {0x80, uint8_t(72 + i), 0x00});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    Put32(file, 6);
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 480);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    Put32(file, uint32_t(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// A mono 16-bit WAV file of `ms` milliseconds of a quiet square wave.
void WriteWav(const std::string& path, int ms) {
    const uint32_t rate = 22050, frames = rate * uint32_t(ms) / 1000;
    std::vector<uint8_t> file;
    auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i))); };
    auto le16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) file.push_back(uint8_t(v >> (8 * i))); };
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    le32(36 + frames * 2);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le32(16), le16(1), le16(1), le32(rate), le32(rate * 2), le16(2), le16(16);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    le32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) le16((i / 50) % 2 ? 0x0800 : 0xF800);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

using SoundPlayerTest = PlayerFixture;

TEST_F(SoundPlayerTest, OpensOnTheDummyDriver) {
    SdlSoundPlayer player(report);
    ASSERT_TRUE(player.Available());
    EXPECT_TRUE(player.OnDummyDriver());
}

// The device is open only while there is a sound: not at the start, not once every sound
// has stopped or ended and been released; a sound after that opens it again.
TEST_F(SoundPlayerTest, TheDeviceIsOpenOnlyWhileThereIsASound) {
    WriteWav(dir + "beep.wav", 100);
    std::atomic<int> ended{0};
    {
        SdlSoundPlayer player(report);
        player.SetChannelFinished([&] { ++ended; });
        EXPECT_FALSE(player.DeviceOpen());
        EXPECT_FALSE(MixerOpen());
        player.StopWav();
        player.StopMidi();
        player.StopMusic();
        EXPECT_FALSE(player.DeviceOpen());  // stopping nothing opens nothing
        player.PlayWav(dir + "missing.wav", true);
        EXPECT_FALSE(player.DeviceOpen());  // nothing to play: closed again
        player.PlayWav(dir + "beep.wav", true);
        EXPECT_TRUE(player.DeviceOpen());
        EXPECT_EQ(ChannelsPlaying(), 1);
        player.StopWav();
        EXPECT_FALSE(player.DeviceOpen());
        EXPECT_FALSE(MixerOpen());
        // Played once: its end is told, and releasing it closes the device.
        ended.store(0);  // (a stop is told too)
        player.PlayWav(dir + "beep.wav", false);
        EXPECT_TRUE(player.DeviceOpen());
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (ended.load() == 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ended.load(), 1);
        player.ReleaseIfSilent();
        EXPECT_FALSE(player.DeviceOpen());
    }
    EXPECT_FALSE(MixerOpen());
}

// A looping WAV file goes on past its own length until it is stopped; played once it ends.
TEST_F(SoundPlayerTest, WavLoopsUntilStoppedAndPlaysOnceOtherwise) {
    WriteWav(dir + "beep.wav", 100);
    SdlSoundPlayer player(report);
    ASSERT_TRUE(player.Available());
    player.PlayWav(dir + "beep.wav", true);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(ChannelsPlaying(), 1);  // four lengths later, still playing
    player.StopWav();
    EXPECT_EQ(ChannelsPlaying(), 0);

    player.PlayWav(dir + "beep.wav", false);
    EXPECT_EQ(ChannelsPlaying(), 1);
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (ChannelsPlaying() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ChannelsPlaying(), 0);
    EXPECT_EQ(reports.load(), 0);  // WAV sounds report nothing
}

TEST_F(SoundPlayerTest, UnplayableFilesAreSilent) {
    std::ofstream(dir + "junk.mid") << "not a midi file";
    std::ofstream(dir + "junk.wav") << "not a wave file";
    SdlSoundPlayer player(report);
    player.PlayMidi(dir + "junk.mid");
    player.PlayMidi(dir + "missing.mid");
    player.PlayWav(dir + "junk.wav", true);
    EXPECT_EQ(MusicPlayingNow(), 0);
    EXPECT_EQ(ChannelsPlaying(), 0);
    player.StopMidi();  // nothing was ever playing: harmless, no report
    player.StopWav();
    EXPECT_EQ(reports.load(), 0);
}

// A FIFO that no one writes to, or a device, is no sound: the player goes on at once.
TEST_F(SoundPlayerTest, FifosAndDevicesAreNotPlayed) {
    const std::string fifo = dir + "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SdlSoundPlayer player(report);
    ASSERT_TRUE(player.Available());
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        auto playing = std::async(std::launch::async, [&] {
            player.PlayWav(path, true);
            player.PlayMidi(path);
            player.PlayMusic(path, true);
        });
        if (playing.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << path << " still being opened after 5 s";
            for (int i = 0; i < 3; ++i) close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        playing.get();
        EXPECT_EQ(MusicPlayingNow(), 0) << path;
        EXPECT_EQ(ChannelsPlaying(), 0) << path;
    }
}

// The descriptors open to the file, in this process.
int OpenTo(const std::string& path) {
    char target[4096];
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)) == path) ++count;
    }
    return count;
}

// Each sound file is opened once and that open file is what SDL_mixer reads (a MIDI file's
// first bytes are looked at through it too); it is closed once read or stopped, or as soon
// as the file turns out to be no sound (not a regular file, not a MIDI file, not one
// SDL_mixer reads).
TEST_F(SoundPlayerTest, TheFileOpenedIsTheFilePlayedAndIsClosedAfterwards) {
    WriteMidi(dir + "long.mid", 4, 2000);
    WriteWav(dir + "tone.wav", 200);
    std::ofstream(dir + "junk.mid") << "not a midi file";
    std::ofstream(dir + "junk.wav") << "not a wave file";
    std::ofstream(dir + "junk.ogg") << "not an ogg file";
    mkdir((dir + "folder.wav").c_str(), 0755);
    mkfifo((dir + "pipe.mid").c_str(), 0600);
    symlink((dir + "pipe.mid").c_str(), (dir + "link.ogg").c_str());
    SdlSoundPlayer player(report);
    ASSERT_TRUE(player.Available());
    for (const char* name : {"junk.mid", "junk.wav", "junk.ogg", "folder.wav", "pipe.mid", "link.ogg", "none.wav"}) {
        player.PlayMidi(dir + name);
        player.PlayWav(dir + name, false);
        // (A broken file named .mid given as music is FluidSynth's to end at once.)
        if (std::string(name) != "junk.mid") player.PlayMusic(dir + name, false);
        EXPECT_EQ(MusicPlayingNow(), 0) << name;
        EXPECT_EQ(ChannelsPlaying(), 0) << name;
        EXPECT_EQ(OpenTo(dir + name), 0) << name;
    }
    player.PlayWav(dir + "tone.wav", true);
    EXPECT_EQ(ChannelsPlaying(), 1);
    EXPECT_EQ(OpenTo(dir + "tone.wav"), 0);  // read whole at once
    // Looked at and played through one open (inotify sees each open of the file; with the
    // closes watched too, two opens are not merged into one event).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir + "long.mid").c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    player.PlayMidi(dir + "long.mid");
    ASSERT_EQ(MusicPlayingNow(), 1) << "no MIDI support or no soundfont";
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n; at += ssize_t(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(events + at)->len)
            opens += (reinterpret_cast<inotify_event*>(events + at)->mask & IN_OPEN) != 0;
    close(watch);
    EXPECT_EQ(opens, 1);
    player.StopMidi();
    EXPECT_EQ(OpenTo(dir + "long.mid"), 0);
    player.StopWav();
}

// A piece that plays to its end is reported successful, from the audio thread; FluidSynth
// adds its release tail (about 3 s) after the last note.
TEST_F(SoundPlayerTest, MidiNaturalEndIsSuccessful) {
    WriteMidi(dir + "short.mid", 1, 48);
    SdlSoundPlayer player(report);
    ASSERT_TRUE(player.Available());
    player.PlayMidi(dir + "short.mid");
    ASSERT_EQ(MusicPlayingNow(), 1) << "no MIDI support or no soundfont";
    ASSERT_TRUE(WaitForReport(8000));
    EXPECT_TRUE(lastSuccessful.load());
    EXPECT_FALSE(reportedOnCallingThread.load());
    player.StopMidi();  // after the end: not reported again
    EXPECT_EQ(reports.load(), 1);
}

// Stopping a piece reports it at once, on the stopping thread, as not successful; so does
// starting another piece over it.
TEST_F(SoundPlayerTest, MidiStopIsNotSuccessful) {
    WriteMidi(dir + "long.mid", 4, 2000);  // about 8 s
    SdlSoundPlayer player(report);
    ASSERT_TRUE(player.Available());
    player.PlayMidi(dir + "long.mid");
    ASSERT_EQ(MusicPlayingNow(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    player.StopMidi();
    EXPECT_EQ(reports.load(), 1);
    EXPECT_FALSE(lastSuccessful.load());
    EXPECT_TRUE(reportedOnCallingThread.load());
    EXPECT_EQ(MusicPlayingNow(), 0);

    player.PlayMidi(dir + "long.mid");
    player.PlayMidi(dir + "long.mid");
    EXPECT_EQ(reports.load(), 2);
    EXPECT_FALSE(lastSuccessful.load());
    EXPECT_EQ(MusicPlayingNow(), 1);
}

// The show's sound moments with the real player: the piece's end, handed over to the
// show's thread as the window does, sets SoundPending when the sound repeats; a stop does not.
class SoundingPlatform : public QuietPlatform {
public:
    explicit SoundingPlatform(SoundPlayer& sound) : Player(sound) {}
    SoundPlayer& Sound() override { return Player; }
    SoundPlayer& Player;
};

TEST_F(SoundPlayerTest, MidiEndSetsSoundPendingThroughTheShow) {
    WriteMidi(dir + "short.MID", 1, 48);
    WriteMidi(dir + "long.mid", 4, 2000);
    std::ofstream(dir + "Brisu.ini") << "[Background]\nWannaRepeatSound=1\n";
    SdlSoundPlayer player(report);
    ASSERT_TRUE(player.Available());
    SoundingPlatform platform(player);
    SlideList slides(dir, "Brisu", platform);
    ShowCore core(slides, platform, dir + "Brisu.ini", dir);

    core.SoundPending = false;
    core.PlaySoundFile(dir + "long.mid", true, true);
    ASSERT_EQ(MusicPlayingNow(), 1);
    core.StopSounds(true, true);
    ASSERT_EQ(reports.load(), 1);
    core.OnMidiFinished(lastSuccessful.load());
    EXPECT_FALSE(core.SoundPending);

    reports.store(0);
    core.PlaySoundFile(dir + "short.MID", true, true);
    ASSERT_TRUE(WaitForReport(8000));
    core.OnMidiFinished(lastSuccessful.load());
    EXPECT_TRUE(core.SoundPending);
}

// At the program's end the sound stops at once, and the device is not closed: closing
// it would wait out its buffers. The process's end closes it.
TEST_F(SoundPlayerTest, LeavingForExitStopsEverythingAndClosesNothing) {
    WriteWav(dir + "beep.wav", 100);
    WriteMidi(dir + "long.mid", 40, 96);
    {
        SdlSoundPlayer player(report);
        ASSERT_TRUE(player.Available());
        player.PlayWav(dir + "beep.wav", true);
        player.PlayMidi(dir + "long.mid");
        ASSERT_EQ(ChannelsPlaying(), 1);
        ASSERT_EQ(MusicPlayingNow(), 1);
        player.LeaveForExit();
        EXPECT_EQ(ChannelsPlaying(), 0);
        EXPECT_EQ(MusicPlayingNow(), 0);
        EXPECT_FALSE(player.Available());
        player.PlayWav(dir + "beep.wav", true);  // does nothing now
        EXPECT_EQ(ChannelsPlaying(), 0);
    }
    // The player has gone and the device is still open, paused: nothing more is rendered.
    EXPECT_EQ(SDL_GetAudioDeviceStatus(2), SDL_AUDIO_PAUSED);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(reports.load(), 0);  // the stop was not reported as the piece's end
    // Closed here, for the tests that follow in this process.
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(2), SDL_AUDIO_STOPPED);
}

}  // namespace
