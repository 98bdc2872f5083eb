// The show's music of a folder or playlist: the tracks one after the other, the end of the
// list, shuffling, stops in the middle, the sound test and the fade at the show's own end.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "show_fixture.h"
#include "track_order.h"

namespace {
using Log = std::vector<std::string>;

class ShowMusicTest : public ShowTest {
protected:
    // A playlist of uno.wav, a missing entry, due.mid and tre.ogg, and those three files.
    void MakeList(const std::string& name = "lista.m3u") {
        for (const char* track : {"uno.wav", "due.mid", "tre.ogg"}) std::ofstream(dir + track) << "x";
        std::ofstream(dir + name) << "#EXTM3U\nuno.wav\nmanca.wav\ndue.mid\ntre.ogg\n";
    }
    // The track playing ends, as the player reports it.
    void EndTrack() {
        platform.MusicNow = false;
        core->OnMidiFinished(true);
    }
    Log Music() const {
        Log music;
        for (const std::string& line : platform.SoundLog)
            if (line.rfind("music ", 0) == 0) music.push_back(line.substr(6 + dir.size()));
        return music;
    }
};

TEST_F(ShowMusicTest, TracksPlayOnceEachInOrderThenTheMusicStops) {
    MakeList();
    Make(3, kWipes + "[Background]\nSoundPath=" + dir + "lista.m3u\nWannaRepeatSound=0\n");
    Start();
    // Each track once, whatever its kind: WAV and MIDI through the music slot, not looped.
    EXPECT_EQ(platform.SoundLog, (Log{"stop wav", "stop midi", "music " + dir + "uno.wav"}));
    core->OnMidiFinished(true);  // a report that comes while the track still plays is old news
    core->OnMidiFinished(false);
    EXPECT_EQ(Music(), Log{"uno.wav"});
    EndTrack();
    EXPECT_EQ(Music(), (Log{"uno.wav", "due.mid"}));  // at once, not at the next advance
    Tick();
    EXPECT_EQ(Music(), (Log{"uno.wav", "due.mid"}));
    EndTrack();
    EndTrack();
    EXPECT_EQ(Music(), (Log{"uno.wav", "due.mid", "tre.ogg"}));
    EXPECT_FALSE(core->MusicOn);
    EXPECT_FALSE(core->SoundPending);
    Tick();
    EXPECT_EQ(Music().size(), 3u);  // silence from here on
}

TEST_F(ShowMusicTest, ARepeatingListStartsAgainAndAFolderPlaysInNaturalOrder) {
    mkdir((dir + "musica").c_str(), 0700);
    for (const char* track : {"10.mp3", "2.wav", "1.flac", "note.txt"}) std::ofstream(dir + "musica/" + track) << "x";
    Make(3, kWipes + "[Background]\nSoundPath=" + dir + "musica\nWannaRepeatSound=1\n");
    Start();
    platform.Now += 5000;
    EndTrack();
    EndTrack();
    EndTrack();
    EXPECT_EQ(Music(), (Log{"musica/1.flac", "musica/2.wav", "musica/10.mp3", "musica/1.flac"}));
    EXPECT_TRUE(core->MusicOn);
}

TEST_F(ShowMusicTest, TracksThatWillNotPlayArePassedWithoutSpinning) {
    for (const char* track : {"broken1.wav", "buono.wav", "broken2.mp3"}) std::ofstream(dir + track) << "x";
    std::ofstream(dir + "lista.pls") << "[playlist]\nFile1=broken1.wav\nFile2=buono.wav\nFile3=broken2.mp3\n";
    Make(3, kWipes + "[Background]\nSoundPath=" + dir + "lista.pls\nWannaRepeatSound=1\n");
    Start();
    EXPECT_EQ(Music(), (Log{"broken1.wav", "buono.wav"}));
    platform.Now += 5000;
    EndTrack();  // the last will not play: round again to the first that does
    EXPECT_EQ(Music(), (Log{"broken1.wav", "buono.wav", "broken2.mp3", "broken1.wav", "buono.wav"}));
    // A list of which nothing plays is tried once, not again and again.
    std::ofstream(dir + "nulla.m3u") << "broken1.wav\nbroken2.mp3\n";
    ShowSettings none = core->Settings;
    none.SoundPath = dir + "nulla.m3u";
    core->ApplySettings(none, true);
    platform.SoundLog.clear();
    Tick();
    EXPECT_EQ(Music(), (Log{"broken1.wav", "broken2.mp3"}));
    EXPECT_FALSE(core->MusicOn);
}

TEST_F(ShowMusicTest, ShuffledListsFollowTheirSeedAndTheAlbumShuffleDoesNotShuffleThem) {
    MakeList();
    Make(3, kWipes + "[Background]\nSoundPath=" + dir + "lista.m3u\nWannaRepeatSound=0\nMusicShuffle=1\n");
    core->RandomClock = [] { return int64_t(7); };
    Start();
    EndTrack();
    EndTrack();
    Log expected;
    for (const std::string& t : ShuffledTracks({dir + "uno.wav", dir + "due.mid", dir + "tre.ogg"}, 7))
        expected.push_back(t.substr(dir.size()));
    EXPECT_EQ(Music(), expected);
    EXPECT_NE(expected, (Log{"uno.wav", "due.mid", "tre.ogg"}));  // this seed does shuffle
}

TEST_F(ShowMusicTest, StoppedInTheMiddleTheListGoesOnWithItsTrack) {
    MakeList();
    Make(3, kWipes + "[Background]\nSoundPath=" + dir + "lista.m3u\nWannaRepeatSound=0\n");
    Start();
    EndTrack();
    core->Hide();  // minimised during the second track
    EXPECT_TRUE(core->SoundPending);
    EXPECT_FALSE(core->MusicOn);
    core->OnMidiFinished(false);  // the stop's own report
    core->StartTimer();  // back on the screen
    Tick();
    EXPECT_EQ(Music(), (Log{"uno.wav", "due.mid", "due.mid"}));
    // A new repeat setting while the list plays waits for its end; a new list starts over.
    ShowSettings repeat = core->Settings;
    repeat.WannaRepeatSound = 1;
    core->SoundPending = false;
    core->ApplySettings(repeat, true);
    EXPECT_FALSE(core->SoundPending);
    ShowSettings shuffled = repeat;
    shuffled.MusicShuffle = 1;
    core->ApplySettings(shuffled, true);
    EXPECT_TRUE(core->SoundPending);
    EXPECT_FALSE(core->MusicOn);
}

TEST_F(ShowMusicTest, TheSoundTestPlaysTheFirstTrackAndTheShowAlone) {
    MakeList("lista.m3u8");
    Make(3, kWipes + "[Background]\nSoundPath=" + dir + "lista.m3u8\nWannaRepeatSound=0\n");
    Start();
    core->PlaySoundFile(dir + "lista.m3u8", true, false);  // "Test suono"
    EXPECT_EQ(Music(), (Log{"uno.wav", "uno.wav"}));
    EndTrack();  // the test ends: the show's list does not move on under the sheet
    EXPECT_EQ(Music().size(), 2u);
    Tick();  // the sheet's sound test asks for the sound again
    core->SoundPending = true;
    Tick();
    EXPECT_EQ(Music().back(), "uno.wav");
}

TEST_F(ShowMusicTest, TheShowsOwnEndFadesTheSoundAndEscapeStopsIt) {
    struct Case {
        const char* Sound;
        bool List;
    };
    for (const Case& c : {Case{"lista.m3u", true}, Case{"uno.wav", false}}) {
        SCOPED_TRACE(c.Sound);
        MakeList();
        Make(2, kWipes + "[Repeat]\nRepeatMode=0\n[Background]\nSoundPath=" + dir + c.Sound + "\nWannaRepeatSound=1\n");
        Start();
        Tick();
        EXPECT_EQ(platform.SoundLog.back(), c.List ? "music " + dir + "uno.wav" : "wav " + dir + "uno.wav loop");
        platform.SoundLog.clear();
        Tick();  // past the last slide
        EXPECT_EQ(platform.SoundLog, Log{"fade " + std::to_string(kSoundFadeMs)});
        EXPECT_FALSE(core->MusicOn);
        EXPECT_TRUE(core->SoundPending);  // played again by hand, it has its sound again
        platform.SoundLog.clear();
        core->OnKeyDown(KeyEscape);
        EXPECT_EQ(platform.SoundLog, (Log{"stop wav", "stop midi"}));
    }
}
}  // namespace
