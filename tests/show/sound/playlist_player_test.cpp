// A playlist through the show and the SDL player on SDL's dummy driver: the tracks play one
// after the other as the player reports each end, a missing entry is passed, and the music
// stops after the last when it does not repeat.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdl_sound_player.h"
#include "show/show_fixture.h"

namespace {
using Clock = std::chrono::steady_clock;

// `ms` milliseconds of silence, mono 16-bit PCM at 22050 Hz.
void WriteWav(const std::string& path, int ms) {
    const uint32_t rate = 22050, frames = rate * uint32_t(ms) / 1000, data = frames * 2;
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    put32(36 + data);
    out << "WAVEfmt ";
    put32(16), put16(1), put16(1), put32(rate), put32(rate * 2), put16(2), put16(16);
    out << "data";
    put32(data);
    const std::vector<char> zeros(data, 0);
    out.write(zeros.data(), std::streamsize(zeros.size()));
}

// The real player, with a log of the tracks the show started and when.
class LoggingPlayer : public SoundPlayer {
public:
    explicit LoggingPlayer(std::function<void(bool)> report) : Player(std::move(report)) {}
    void PlayWav(const std::string& path, bool loop) override { Player.PlayWav(path, loop); }
    void StopWav() override { Player.StopWav(); }
    void PlayMidi(const std::string& path) override { Player.PlayMidi(path); }
    void StopMidi() override { Player.StopMidi(); }
    void PlayMusic(const std::string& path, bool loop) override {
        Started.push_back({path, Clock::now()});
        Player.PlayMusic(path, loop);
    }
    void StopMusic() override { Player.StopMusic(); }
    bool MusicPlaying() const override { return Player.MusicPlaying(); }
    void FadeOut(int ms) override { Player.FadeOut(ms); }

    SdlSoundPlayer Player;
    struct Start {
        std::string Path;
        Clock::time_point At;
    };
    std::vector<Start> Started;
};

class PlaylistPlayerTest : public ShowTest {
protected:
    // Hands the player's end reports to the show on this thread, as the window does, until
    // `done` (at most for far longer than the tracks last, however loaded the machine).
    // Returns, for each report handed over, how many tracks had started after it.
    std::vector<size_t> PumpUntil(const std::function<bool()>& done, const LoggingPlayer& sound) {
        std::vector<size_t> startedAfter;
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (!done() && Clock::now() < end) {
            std::vector<bool> now;
            {
                std::lock_guard<std::mutex> lock(Mutex);
                now.swap(Reports);
            }
            for (bool successful : now) {
                core->OnMidiFinished(successful);
                startedAfter.push_back(sound.Started.size());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return startedAfter;
    }
    std::mutex Mutex;
    std::vector<bool> Reports;
};

TEST_F(PlaylistPlayerTest, TwoWavesAndAMissingEntryPlayInOrder) {
    WriteWav(dir + "primo.wav", 400);
    WriteWav(dir + "secondo.wav", 300);
    std::ofstream(dir + "lista.m3u") << "#EXTM3U\n#EXTINF:1,Primo\nprimo.wav\nmancante.wav\nsecondo.wav\n";
    Make(3, kWipes + "[Background]\nSoundPath=" + dir + "lista.m3u\nWannaRepeatSound=0\n");
    LoggingPlayer sound([this](bool successful) {
        std::lock_guard<std::mutex> lock(Mutex);
        Reports.push_back(successful);
    });
    ASSERT_TRUE(sound.Player.Available());
    platform.RealSound = &sound;
    Start();
    ASSERT_EQ(sound.Started.size(), 1u);
    EXPECT_TRUE(sound.MusicPlaying());
    // Until the second has played too and its end is told.
    const std::vector<size_t> startedAfter =
        PumpUntil([&] { return !core->MusicOn && !sound.MusicPlaying(); }, sound);
    ASSERT_EQ(sound.Started.size(), 2u);
    EXPECT_EQ(sound.Started[0].Path, dir + "primo.wav");
    EXPECT_EQ(sound.Started[1].Path, dir + "secondo.wav");
    // The second began when the first had played: its 400 ms, give or take the buffers, as
    // the show heard of the first one's end, passing the missing entry.
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(sound.Started[1].At - sound.Started[0].At);
    EXPECT_GE(gap.count(), 350);
    EXPECT_LE(gap.count(), 900);
    ASSERT_FALSE(startedAfter.empty());
    EXPECT_EQ(startedAfter.front(), 2u);
    EXPECT_FALSE(sound.MusicPlaying());
    EXPECT_FALSE(core->MusicOn);
    platform.RealSound = nullptr;
}
}  // namespace
