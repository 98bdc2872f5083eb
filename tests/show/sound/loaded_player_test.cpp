// The program's sound player loads SDL (in its plug-in, brisusound.so) when a sound is
// first to play, and not before: a show with no sound loads none of SDL's libraries. Once
// loaded it plays as the SDL player does: a WAV played once ends by itself and is told.
// This program links neither SDL nor SDL_mixer. On SDL's dummy driver (set by ctest).
#include <link.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "sound_device.h"
#include "temp_folder_test.h"

namespace {

bool Mapped(const char* prefix) {
    struct Search {
        const char* Prefix;
        bool Found = false;
    } search{prefix};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (path.substr(path.find_last_of('/') + 1).rfind(s->Prefix, 0) == 0) s->Found = true;
            return 0;
        },
        &search);
    return search.Found;
}

// A tenth of a second of quiet 16-bit mono sound at 22050 Hz.
void WriteWav(const std::string& path) {
    const uint32_t rate = 22050, bytes = rate / 5;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(bytes);
    out << std::string(bytes, '\0');
}

class LoadedPlayer : public TempFolderTest {};

TEST_F(LoadedPlayer, SdlIsLoadedWhenASoundFirstPlays) {
    ASSERT_FALSE(Mapped("libSDL2")) << "loaded before the test";
    std::atomic<int> ended{0};
    LoadedSoundPlayer player([](bool) {});
    player.SetChannelFinished([&] { ++ended; });
    // Everything but playing leaves SDL where it is.
    player.StopWav();
    player.StopMidi();
    player.StopMusic();
    player.FadeOut(100);
    player.ReleaseIfSilent();
    EXPECT_FALSE(player.MusicPlaying());
    EXPECT_FALSE(player.Loaded());
    EXPECT_FALSE(Mapped("libSDL2"));
    EXPECT_FALSE(Mapped("brisusound.so"));

    WriteWav(dir + "tune.wav");
    player.PlayWav(dir + "tune.wav", false);
    ASSERT_TRUE(player.Loaded());
    EXPECT_TRUE(Mapped("brisusound.so"));
    EXPECT_TRUE(Mapped("libSDL2_mixer"));
    // The channel-finished callback set before the load reaches the plug-in's player.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ended.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ended.load(), 1);
    player.ReleaseIfSilent();
    player.LeaveForExit();
}

}  // namespace
