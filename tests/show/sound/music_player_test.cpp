// Compressed music files through the player on SDL's dummy driver: played once with its end
// reported, looped without end, sharing the music slot with MIDI, beside a WAV sound.
#include <unistd.h>

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "player_fixture.h"

#include <SDL_mixer.h>

#include "sdl_sound_player.h"
#include "show/sound/mixer_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// `ms` milliseconds of a quiet 440 Hz tone, mono, 24000 Hz (a rate Opus takes), in libsndfile's `format`.
bool WriteTone(const std::string& path, int format, int ms) {
    SF_INFO info{};
    info.samplerate = 24000;
    info.channels = 1;
    info.format = format;
    if (!sf_format_check(&info)) return false;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<short> samples(size_t(info.samplerate) * size_t(ms) / 1000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = short(3000 * std::sin(double(i) * 2 * M_PI * 440 / 24000));
    const bool ok = sf_write_short(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    return sf_close(file) == 0 && ok;
}

// A mono 16-bit WAV file of `ms` milliseconds of silence.
void WriteWav(const std::string& path, int ms) {
    SF_INFO info{};
    info.samplerate = 24000, info.channels = 1, info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<short> samples(size_t(24000) * size_t(ms) / 1000);
    sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
}

using MusicPlayerTest = PlayerFixture;

struct Kind {
    const char* Name;
    int Format;
};
const Kind kKinds[] = {
    {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {"tone.FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

TEST_F(MusicPlayerTest, PlaysOnceWithItsEndOrLoopsUntilStopped) {
    SdlSoundPlayer player(report);
    ASSERT_TRUE(player.Available());
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        const std::string path = dir + kind.Name;
        if (!WriteTone(path, kind.Format, 200)) {
            std::printf("[  SKIPPED ] libsndfile here cannot write %s\n", kind.Name);
            continue;
        }
        reports.store(0);
        player.PlayMusic(path, false);
        ASSERT_EQ(MusicPlayingNow(), 1) << "SDL_mixer cannot play " << kind.Name;
        ASSERT_TRUE(WaitForReport(3000));
        EXPECT_TRUE(lastSuccessful.load());  // played to its end
        EXPECT_EQ(MusicPlayingNow(), 0);

        reports.store(0);
        player.PlayMusic(path, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(900));  // four lengths and more
        EXPECT_EQ(MusicPlayingNow(), 1);
        EXPECT_EQ(reports.load(), 0);
        player.StopMusic();
        EXPECT_EQ(reports.load(), 1);
        EXPECT_FALSE(lastSuccessful.load());  // a stop
        EXPECT_EQ(MusicPlayingNow(), 0);
    }
}

TEST_F(MusicPlayerTest, SharesTheMusicSlotWithMidiAndPlaysBesideWav) {
    ASSERT_TRUE(WriteTone(dir + "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 300));
    WriteWav(dir + "a.wav", 100);
    // A MIDI file of one long note (about 4 s).
    const unsigned char midi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 13,
                                  0, 0x90, 72, 0x60, 0x9F, 0x40, 0x80, 72, 0, 0, 0xFF, 0x2F, 0};
    std::ofstream(dir + "a.mid", std::ios::binary).write(reinterpret_cast<const char*>(midi), sizeof midi);
    SdlSoundPlayer player(report);
    ASSERT_TRUE(player.Available());
    player.PlayMidi(dir + "a.mid");
    ASSERT_EQ(MusicPlayingNow(), 1);
    player.PlayMusic(dir + "a.ogg", true);  // the MIDI piece stops, reported as a stop
    EXPECT_EQ(reports.load(), 1);
    EXPECT_FALSE(lastSuccessful.load());
    EXPECT_EQ(MusicPlayingNow(), 1);
    player.PlayWav(dir + "a.wav", true);
    EXPECT_EQ(ChannelsPlaying(), 1);
    EXPECT_EQ(MusicPlayingNow(), 1);
    player.PlayMidi(dir + "a.mid");  // and the other way round
    EXPECT_EQ(reports.load(), 2);
    EXPECT_EQ(MusicPlayingNow(), 1);
    player.StopMidi();
    player.StopWav();
    EXPECT_EQ(MusicPlayingNow(), 0);
    EXPECT_EQ(ChannelsPlaying(), 0);

    std::ofstream(dir + "junk.mp3") << "not music";
    std::ofstream(dir + "junk.flac") << "";
    reports.store(0);
    player.PlayMusic(dir + "junk.mp3", true);
    player.PlayMusic(dir + "junk.flac", false);
    player.PlayMusic(dir + "missing.ogg", true);
    EXPECT_EQ(MusicPlayingNow(), 0);
    player.StopMusic();  // nothing playing: harmless, no report
    EXPECT_EQ(reports.load(), 0);
}

}  // namespace
