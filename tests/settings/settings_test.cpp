/*
 * Checks the path of the show's settings from an ini file through ReadSettings into ShowSettings,
 * on through DeriveTimings into intervals and step counts, and back through WriteSettings.
 * ProfileFile and ParseProfileInt are called directly where a rule belongs to the ini format and
 * not to one setting. The tests mostly write a small file, read it back and compare, often reusing
 * one file name for several cases in a row. Some turn to the file system instead: a folder that
 * refuses new files, a process killed while saving, and a path that leads to a FIFO, a device or a
 * folder.
 */
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "profile_file.h"
#include "temp_folder_test.h"
#include "show_settings.h"

namespace {

// TempDir() ends in a separator, so the name can follow directly. Files stay there after a test,
// which is why tests that need a first write remove theirs beforehand.
std::string Path(const std::string& name) { return testing::TempDir() + name; }

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before a test reads it. Binary mode keeps \r\n as given.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened gives an empty string, so a comparison with the expected text fails
// without an exception.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SettingsTest, DefaultsWithoutAFile) {
    const ShowSettings s = ReadSettings(Path("none/Brisu.ini"));
    EXPECT_EQ(s, ShowSettings{});
    EXPECT_EQ(s.PlaySpeed, 1);
    EXPECT_EQ(s.InEffect, 11);
    ShowTimings t;
    // Starts as true so the check below shows that an automatic advance leaves it unchanged.
    bool paused = true;
    DeriveTimings(s, t, paused);
    EXPECT_EQ(t.Interval, 5000);
    EXPECT_TRUE(t.AutoAdvance);
    EXPECT_EQ(t.InSteps, 30);
    EXPECT_EQ(t.OutSteps, 30);
    EXPECT_TRUE(paused);
}

TEST(SettingsTest, ColourManagementInMode) {
    EXPECT_EQ(ShowSettings{}.ColourManagement, 1);
    const struct {
        const char* Text;
        int Value;
    } cases[] = {{"", 1}, {"[Mode]\nColourManagement=0\n", 0}, {"[Mode]\nColourManagement=1\n", 1},
                 {"[Mode]\nColourManagement=7\n", 1}, {"[Mode]\nColourManagement=-3\n", 0}};
    for (const auto& c : cases) {
        const std::string ini = Path("colour.ini");
        Write(ini, c.Text);
        EXPECT_EQ(ReadSettings(ini).ColourManagement, c.Value) << c.Text;
    }
    // The file still holds the last case, ColourManagement=-3, so this write has to replace a
    // value and not just add one.
    const std::string ini = Path("colour.ini");
    ShowSettings s;
    s.ColourManagement = 0;
    ASSERT_TRUE(WriteSettings(s, ini));
    EXPECT_NE(Read(ini).find("ColourManagement=0"), std::string::npos);
    EXPECT_LT(Read(ini).find("ColourManagement=0"), Read(ini).find("[Repeat]")) << "in [Mode]";
    EXPECT_EQ(ReadSettings(ini), s);
}

TEST(SettingsTest, DerivedTimings) {
    struct Case {
        int PlaySpeed, EffectSpeed, Interval;
        bool Auto;
        int Steps;
        bool Paused;
    };
    // PlaySpeed 0 and 2 give intervals of 10000 and 500. PlaySpeed 3 turns the automatic advance
    // off: Interval keeps the 777 put there beforehand, and paused is cleared. EffectSpeed 0, 1
    // and 2 give 50, 30 and 10 steps.
    for (const Case& c : {Case{0, 0, 10000, true, 50, true}, Case{2, 2, 500, true, 10, true},
                          Case{3, 1, 777, false, 30, false}}) {
        ShowSettings s;
        s.PlaySpeed = c.PlaySpeed;
        s.EffectSpeed = c.EffectSpeed;
        ShowTimings t;
        t.Interval = 777;
        bool paused = true;
        DeriveTimings(s, t, paused);
        EXPECT_EQ(t.Interval, c.Interval);
        EXPECT_EQ(t.AutoAdvance, c.Auto);
        EXPECT_EQ(t.InSteps, c.Steps);
        EXPECT_EQ(paused, c.Paused);
    }
}

TEST(SettingsTest, ReadsValuesCaseBlanksAndRanges) {
    const std::string ini = Path("read.ini");
    // Section and key names differ in case from those WriteSettings uses, blanks surround some
    // names and values, and one path is quoted. Reading has to ignore the case, trim the blanks
    // and drop the quotes.
    Write(ini,
          "; my settings\r\n"
          "[mode]\r\n"
          "PLAYSPEED= 2\r\n"
          "viewsize=7\r\n"
          "[Show Text]\r\n"
          "WannaShowTitle=0\r\n"
          "WannaShowDate = 0 trailing words\r\n"
          "[Background]\r\n"
          "BGColorR=300\r\n"
          "BGColorG=-1\r\n"
          "BGColorB=x12\r\n"
          "ClipPath=  /home/me/clip.jpg  \r\n"
          "SoundPath=\"/home/me/a b.mid\"\r\n"
          "[Effect]\r\n"
          "EffectSpeed=-4\r\n"
          "InEffect=99\r\n"
          "OutDirection=+3\r\n");
    const ShowSettings s = ReadSettings(ini);
    EXPECT_EQ(s.PlaySpeed, 2);
    EXPECT_EQ(s.ViewSize, 3);     // clamped
    EXPECT_EQ(s.WannaShowTitle, 0);
    EXPECT_EQ(s.WannaShowDate, 0);
    EXPECT_EQ(s.WannaShowMemo, 1);
    // 300 is 256 + 44, so red keeps 44, and -1 has its low bits all set, so green is 255. Red sits
    // in the lowest byte.
    EXPECT_EQ(s.BGColor, 44u | 0xFFu << 8 | 0u << 16);  // low 8 bits; no digits read as 0
    EXPECT_EQ(s.ClipPath, "/home/me/clip.jpg");
    EXPECT_EQ(s.SoundPath, "/home/me/a b.mid");
    EXPECT_EQ(s.EffectSpeed, 0);
    EXPECT_EQ(s.InEffect, 11);
    EXPECT_EQ(s.OutDirection, 3);
}

// Pan and zoom: off unless asked for; a value out of range takes the nearest setting.
TEST(SettingsTest, MotionIsOffByDefaultAndKeptInRange) {
    const struct { const char* Line; int Motion; } cases[] = {
        {"", 0}, {"Motion=1\r\n", 1}, {"Motion=2\r\n", 2}, {"Motion=7\r\n", 2}, {"Motion=-3\r\n", 0}, {"Motion=x\r\n", 0},
    };
    for (const auto& c : cases) {
        const std::string ini = Path("motion.ini");
        Write(ini, std::string("[Effect]\r\n") + c.Line);
        EXPECT_EQ(ReadSettings(ini).Motion, c.Motion) << c.Line;
    }
}

TEST(SettingsTest, ProfileIntegers) {
    struct Case {
        const char* Text;
        int32_t Value;
    };
    // Leading blanks and one sign are accepted, then digits up to the first other character:
    // "0x10" stops at the x and gives 0. Numbers too large for 32 bits stop at the nearest limit
    // and do not wrap round.
    for (const Case& c : {Case{"42", 42}, Case{"  -17xyz", -17}, Case{"", 0}, Case{"abc", 0}, Case{"+5", 5},
                          Case{"0x10", 0}, Case{"99999999999", INT32_MAX}, Case{"-99999999999", INT32_MIN}})
        EXPECT_EQ(ParseProfileInt(c.Text), c.Value) << c.Text;
}

TEST(SettingsTest, EmptyValuesGiveTheDefaults) {
    struct Case {
        const char* Line;
        int32_t Value;  // of PlaySpeed, whose default is 1
    };
    // A value that is empty or only blanks counts as missing and gives the default 1, while text
    // without digits, such as x, is a value and reads as 0.
    for (const Case& c : {Case{"PlaySpeed=", 1}, Case{"PlaySpeed=   ", 1}, Case{"PlaySpeed=\t", 1},
                          Case{"PlaySpeed=x", 0}, Case{"PlaySpeed= 2", 2}, Case{"PlaySpeed=0", 0}}) {
        Write(Path("empty.ini"), std::string("[Mode]\n") + c.Line + "\n[Effect]\nInEffect=\nOutEffect=\n");
        const ShowSettings s = ReadSettings(Path("empty.ini"));
        EXPECT_EQ(s.PlaySpeed, c.Value) << c.Line;
        EXPECT_EQ(s.InEffect, 11) << c.Line;
        EXPECT_EQ(s.OutEffect, 11) << c.Line;
    }
    Write(Path("empty.ini"), "[Background]\nClipPath=\n");
    // GetInt falls back to the caller's -5 for the empty value, but GetString returns the empty
    // text and not "x".
    EXPECT_EQ(ProfileFile(Path("empty.ini")).GetInt("Background", "ClipPath", -5), -5);
    EXPECT_EQ(ProfileFile(Path("empty.ini")).GetString("Background", "ClipPath", "x"), "");  // a text may be empty
}

TEST(SettingsTest, WriteKeepsForeignLinesAndOrder) {
    const std::string ini = Path("write.ini");
    Write(ini,
          "; kept comment\r\n"
          "[Other]\r\n"
          "Foo=bar\r\n"
          "\r\n"
          "[MODE]\r\n"
          "playspeed=0\r\n"
          "garbage line without equals\r\n"
          "ShowControlBar=1\r\n");
    ShowSettings s;
    s.PlaySpeed = 3;
    // The bytes from the lowest up are 0x99, 0x66 and 0x33, which must appear in the file as red
    // 153, green 102 and blue 51.
    s.BGColor = 0x00336699;
    s.ClipPath = "/a/b c.jpg";
    ASSERT_TRUE(WriteSettings(s, ini));
    const std::string text = Read(ini);
    EXPECT_EQ(text.substr(0, text.find("[MODE]")), "; kept comment\r\n[Other]\r\nFoo=bar\r\n\r\n");
    // The known key is replaced where it stood, with its name respelt, while the header keeps its
    // own spelling. Keys the section lacked, from ViewSize on, go after its last line, and new
    // lines take the \r\n of the file.
    EXPECT_NE(text.find("[MODE]\r\nPlaySpeed=3\r\ngarbage line without equals\r\nShowControlBar=1\r\nViewSize=1\r\n"),
              std::string::npos)
        << text;
    const size_t order[] = {text.find("[Repeat]"), text.find("[Show Text]\r\nWannaShowTitle=1\r\nWannaShowDate=1"),
                            text.find("BGColorR=153\r\nBGColorG=102\r\nBGColorB=51\r\nClipPath=/a/b c.jpg\r\nSoundPath=\r\n"),
                            text.find("[Effect]\r\nEffectSpeed=1\r\nInEffect=11\r\nInDirection=0\r\nOutEffect=11\r\nOutDirection=0")};
    // This has to be checked before the order: npos is the largest size_t, so a missing last
    // section would pass the comparison below.
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(order[i], std::string::npos) << i << "\n" << text;
    for (size_t i = 1; i < 4; ++i) EXPECT_LT(order[i - 1], order[i]);
    EXPECT_EQ(ReadSettings(ini).BGColor, 0x00336699u);
    EXPECT_EQ(ReadSettings(ini).ShowControlBar, 1);  // not written by WriteSettings

    // Changes this one key; the PlaySpeed written above must survive.
    ASSERT_TRUE(WriteShowControlBar(0, ini));
    EXPECT_EQ(ReadSettings(ini).ShowControlBar, 0);
    EXPECT_EQ(ReadSettings(ini).PlaySpeed, 3);
}

TEST(SettingsTest, FirstWriteCreatesTheFileAndRoundTrips) {
    const std::string ini = Path("fresh.ini");
    // A file left by an earlier run would turn this into an update of existing lines.
    std::remove(ini.c_str());
    ShowSettings s;
    s.ViewSize = 0;
    s.RepeatMode = 0;
    s.WannaShowMemo = 0;
    s.SoundPath = "/m/x.wav";
    s.WannaRepeatSound = 0;
    s.InEffect = 3;
    s.InDirection = 8;
    s.OutEffect = 1;
    s.Motion = 2;
    ASSERT_TRUE(WriteSettings(s, ini));
    EXPECT_EQ(ReadSettings(ini), s);
    EXPECT_NE(Read(ini).find("OutDirection=0\nMotion=2\n"), std::string::npos);
    // 18 is the 7 characters of the header line plus the 11 of PlaySpeed=1. A new file gets plain
    // \n line ends.
    EXPECT_EQ(Read(ini).substr(0, 18), "[Mode]\nPlaySpeed=1");
    struct stat info {};
    EXPECT_NE(stat((ini + ".new").c_str(), &info), 0);  // nothing left beside it
}

TEST(SettingsTest, ValuesCannotAddLines) {
    const std::string ini = Path("inject.ini");
    std::remove(ini.c_str());
    ShowSettings s;
    // Written as it stands, this path would open an [Effect] section of its own, and InEffect
    // could then read as 2 instead of the default 11.
    s.ClipPath = "x.jpg\n[Effect]\nInEffect=2";
    ASSERT_TRUE(WriteSettings(s, ini));
    EXPECT_EQ(ReadSettings(ini).InEffect, 11);
}

TEST(SettingsTest, AFailedWriteKeepsTheOldFile) {
    const std::string folder = Path("readonly");
    mkdir(folder.c_str(), 0755);
    const std::string ini = folder + "/Brisu.ini";
    Write(ini, "[Mode]\nPlaySpeed=2\n");
    // The file itself stays writable, but no entry can be created or renamed in the folder. The
    // write must therefore fail, not fall back to overwriting the old file in place.
    chmod(folder.c_str(), 0555);
    ShowSettings s;
    s.PlaySpeed = 0;
    const bool written = WriteSettings(s, ini);
    // Restored before the checks, so that the folder is writable again for a later run whatever
    // they find.
    chmod(folder.c_str(), 0755);
    if (getuid() != 0) {
        EXPECT_FALSE(written);  // root may write anywhere
    }
    if (!written) {
        EXPECT_EQ(Read(ini), "[Mode]\nPlaySpeed=2\n");
    }
}

// Adds nothing to its base; it groups the tests that work in the base's dir.
class SettingsFileTest : public TempFolderTest {};

// A program killed while it writes its settings leaves the old file or the new one, whole,
// and nothing beside it but, for the moment between its naming and its rename, the whole
// new file, which the next write removes.
TEST_F(SettingsFileTest, AWriteKilledHalfwayLeavesNoCopy) {
    const std::string ini = dir + "Brisu.ini";
    std::string text = "[Mode]\n";
    // Comes to nearly 14 MB, so that a save takes long enough for a kill to land inside it.
    for (int i = 0; i < 300000; ++i) text += "Key" + std::to_string(i) + "=a value long enough to take a while\n";
    Write(ini, text);
    // Loaded before the fork, so the child has the content in memory and spends its time on saving
    // alone.
    const ProfileFile file(ini);
    int partial = 0;
    for (int trial = 0; trial < 5; ++trial) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Never returns, so the child cannot go on to run the rest of the tests; only the
            // signal ends it.
            for (;;) file.Save();
        }
        // Waits of 40, 49, 58, 67 and 76 ms spread the kills over different moments of a save.
        usleep(useconds_t(40000 + 9000 * trial));
        kill(child, SIGKILL);
        // Once this returns the child is gone, so nothing changes the files while they are
        // compared.
        waitpid(child, nullptr, 0);
        EXPECT_EQ(Read(ini), text) << trial;
        struct stat info {};
        // A leftover holding the whole text is allowed, as the kill may fall just before the
        // rename; one with other content is counted.
        if (stat(UnfinishedWritePath(ini).c_str(), &info) == 0 && Read(UnfinishedWritePath(ini)) != text) ++partial;
    }
    EXPECT_EQ(partial, 0);
    ASSERT_TRUE(file.Save());
    struct stat info {};
    EXPECT_NE(stat(UnfinishedWritePath(ini).c_str(), &info), 0);
    // A copy left by a write of an older program goes with the next write.
    Write(UnfinishedWritePath(ini), "half");
    ASSERT_TRUE(file.Save());
    EXPECT_NE(stat(UnfinishedWritePath(ini).c_str(), &info), 0);
    EXPECT_EQ(Read(ini), text);
}

// Something by the settings file's name that is not a regular file is read as no file, at
// once (a FIFO nobody writes to is not waited for), and is never written through nor
// replaced: the settings are the defaults and stay unsaved.
TEST_F(SettingsFileTest, ASpecialFileIsReadAsNoneAndLeftAsItIs) {
    struct Case {
        const char* Name;
        // The order matters: the last case links to the fifo.ini made by the first. Type is what
        // stat reports after following a link, hence a character device for the link to /dev/null.
        mode_t Type;  // what it is, and stays
    } cases[] = {{"fifo", S_IFIFO}, {"device", S_IFCHR}, {"folder", S_IFDIR}, {"link to fifo", S_IFIFO}};
    for (const Case& c : cases) {
        const std::string ini = dir + c.Name + ".ini";
        if (std::string(c.Name) == "fifo") ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0);
        if (std::string(c.Name) == "device") ASSERT_EQ(symlink("/dev/null", ini.c_str()), 0);
        if (std::string(c.Name) == "folder") ASSERT_EQ(mkdir(ini.c_str(), 0755), 0);
        if (std::string(c.Name) == "link to fifo") ASSERT_EQ(symlink((dir + "fifo.ini").c_str(), ini.c_str()), 0);
        alarm(20);  // a read that waited would end the test here
        const ShowSettings s = ReadSettings(ini);
        EXPECT_EQ(s.PlaySpeed, ShowSettings().PlaySpeed) << c.Name;
        EXPECT_EQ(s.ViewSize, ShowSettings().ViewSize) << c.Name;
        ShowSettings changed = s;
        changed.PlaySpeed = 2;
        EXPECT_FALSE(WriteSettings(changed, ini)) << c.Name;
        EXPECT_FALSE(WriteShowControlBar(0, ini)) << c.Name;
        EXPECT_FALSE(ProfileFile(ini).Save()) << c.Name;
        // A pending alarm would otherwise end the process during a later test.
        alarm(0);
        struct stat info {};
        ASSERT_EQ(stat(ini.c_str(), &info), 0) << c.Name;
        EXPECT_EQ(info.st_mode & S_IFMT, c.Type) << c.Name;
        EXPECT_NE(stat(UnfinishedWritePath(ini).c_str(), &info), 0) << c.Name;
    }
    struct stat link {};
    ASSERT_EQ(lstat((dir + "device.ini").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));  // the link itself is not replaced either
}

TEST(SettingsTest, DamagedFilesReadWithoutHarm) {
    const std::string ini = Path("binary.ini");
    std::string junk;
    // 7919 is odd, so its multiples run through all 256 byte values, among them NUL and both line
    // end characters.
    for (int i = 0; i < 5000; ++i) junk += char((i * 7919) & 0xFF);
    junk += "\n[Mode\nPlaySpeed=0\n[\n=\n==\n[Mode]]\nViewSize=2\n";
    Write(ini, junk);
    const ShowSettings s = ReadSettings(ini);
    // Found in spite of the unclosed headers, the lines of bare equals signs and the doubled
    // bracket ahead of it.
    EXPECT_EQ(s.ViewSize, 2);
    ShowSettings changed = s;
    changed.PlaySpeed = 2;
    ASSERT_TRUE(WriteSettings(changed, ini));
    EXPECT_EQ(Read(ini).substr(0, 5000), junk.substr(0, 5000));  // the rest of the file is kept
    EXPECT_EQ(ReadSettings(ini).PlaySpeed, 2);
    ProfileFile longValue(Path("long.ini"));
    longValue.SetString("A", "B", std::string(6000, 'v'));
    // The names are matched without regard to case, and a text of 6000 characters comes back cut
    // to 4095. Nothing is saved, so this needs no file.
    EXPECT_EQ(longValue.GetString("a", "b", "").size(), 4095u);
}

}  // namespace

namespace {
TEST(SettingsTest, MusicShuffleAndScreen) {
    EXPECT_EQ(ShowSettings{}.MusicShuffle, 0);
    EXPECT_EQ(ShowSettings{}.Screen, 0);  // the screen under the pointer
    struct Case {
        const char* Text;
        int32_t Shuffle, Screen;
    };
    // MusicShuffle 7 becomes 1, while Screen is held between 0 and kMaxScreenNumber: -3 gives 0
    // and 99999 the upper limit.
    for (const Case& c : {Case{"[Background]\nMusicShuffle=1\n[Mode]\nScreen=2\n", 1, 2},
                          Case{"[Background]\nmusicshuffle=7\n[MODE]\nscreen=-3\n", 1, 0},
                          Case{"[Mode]\nScreen=99999\n", 0, kMaxScreenNumber}, Case{"[Mode]\nScreen=x\n", 0, 0},
                          Case{"", 0, 0}}) {
        Write(Path("screen.ini"), c.Text);
        const ShowSettings s = ReadSettings(Path("screen.ini"));
        EXPECT_EQ(s.MusicShuffle, c.Shuffle) << c.Text;
        EXPECT_EQ(s.Screen, c.Screen) << c.Text;
    }
    ShowSettings s;
    s.MusicShuffle = 1;
    s.Screen = 3;
    std::remove(Path("screen.ini").c_str());
    ASSERT_TRUE(WriteSettings(s, Path("screen.ini")));
    EXPECT_EQ(ReadSettings(Path("screen.ini")), s);
}
}  // namespace
