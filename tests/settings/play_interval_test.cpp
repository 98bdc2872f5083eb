// Free intervals: how "IntervalSeconds" reads and writes, the speed an older reader plays,
// and the ladder the + and - keys climb.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "play_interval.h"
#include "show_settings.h"

namespace {

TEST(PlayIntervalTest, ParsesDecimalPointOrComma) {
    struct Case {
        const char* Text;
        int32_t Ms;  // 0: refused
    } cases[] = {
        {"2.5", 2500}, {"2,5", 2500}, {" 10 ", 10000}, {"0.5", 500}, {"0,4994", 0}, {"0.4996", 500},
        {"3600", 3600000}, {"3600.0004", 3600000}, {"3600.001", 0}, {"0.25", 0}, {"7", 7000},
        {"1.2345", 1235}, {"", 0}, {"abc", 0}, {"2.5s", 0}, {"1.2.3", 0}, {"-3", 0}, {",", 0},
        {"99999999999", 0}, {".5", 500}, {"5.", 5000},
    };
    // Zero can stand for a refusal because the smallest accepted value is 500.
    for (const Case& c : cases) EXPECT_EQ(ParseIntervalSeconds(c.Text).value_or(0), c.Ms) << c.Text;
}

TEST(PlayIntervalTest, FormatsForTheFileAndForTheScreen) {
    struct Case {
        int32_t Ms;
        const char* File;
        const char* Screen;
    } cases[] = {{2500, "2.5", "2,5 s"}, {10000, "10", "10 s"}, {750, "0.75", "0,75 s"}, {3600000, "3600", "3600 s"},
                 {1235, "1.235", "1,235 s"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatIntervalSeconds(c.Ms), c.File);
        EXPECT_EQ(DisplayIntervalSeconds(c.Ms), c.Screen);
        // The file form must read back to the same milliseconds, or saving would shift the
        // interval.
        EXPECT_EQ(ParseIntervalSeconds(c.File).value_or(0), c.Ms);
    }
}

// The speed changes at 2750, halfway between 500 and 5000, and at 7500, halfway between 5000 and
// 10000. An exact tie goes to the longer interval.
TEST(PlayIntervalTest, NearestSpeed) {
    struct Case {
        int32_t Ms, Speed;
    } cases[] = {{500, 2}, {2500, 2}, {2750, 1}, {2751, 1}, {2749, 2}, {5000, 1}, {7499, 1},
                 {7500, 0}, {10000, 0}, {3600000, 0}};
    for (const Case& c : cases) EXPECT_EQ(NearestPlaySpeed(c.Ms), c.Speed) << c.Ms;
}

// Rungs are 500 ms apart up to 3000, 1000 up to 10000 and 5000 beyond. A value between rungs goes
// to the next rung on that side, so 2700 gives 3000 or 2500. The ends hold, and 100 steps as if it
// were 500.
TEST(PlayIntervalTest, StepsOfTheLadder) {
    struct Case {
        int32_t From, Up, Down;
    } cases[] = {
        {500, 1000, 500},        {1000, 1500, 500},      {2500, 3000, 2000},    {2700, 3000, 2500},
        {3000, 4000, 2500},      {3500, 4000, 3000},     {9000, 10000, 8000},   {10000, 15000, 9000},
        {10500, 15000, 10000},   {12000, 15000, 10000},  {15000, 20000, 10000}, {3600000, 3600000, 3595000},
        {3599000, 3600000, 3595000}, {100, 1000, 500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepIntervalMs(c.From, +1), c.Up) << c.From;
        EXPECT_EQ(StepIntervalMs(c.From, -1), c.Down) << c.From;
    }
}

// mkdtemp writes the final name into its argument, so the pattern is a writable array. The ini
// file does not exist yet, and the caller removes both file and folder.
std::string TempIni() {
    char pattern[] = "/tmp/intervaltestXXXXXX";
    const std::string dir = mkdtemp(pattern);
    return dir + "/Brisu.ini";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PlayIntervalTest, TheKeyHoldsForTimedSpeedsAndIsRemovedWhenUnset) {
    const std::string ini = TempIni();
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(ini) << "[Mode]\nPlaySpeed=0\nIntervalSeconds=2,5\n";
    ShowSettings s = ReadSettings(ini);
    EXPECT_EQ(s.IntervalMs, 2500);
    ShowTimings t;
    bool paused = false;
    DeriveTimings(s, t, paused);
    // Speed 0 is timed, and the free interval takes the place of its own time.
    EXPECT_EQ(t.Interval, 2500);
    EXPECT_TRUE(t.AutoAdvance);
    // By hand the interval does not matter; a bad value is no free interval.
    s.PlaySpeed = 3;
    // Cleared so that AutoAdvance, true from the call before, cannot carry over into this check.
    t = {};
    DeriveTimings(s, t, paused);
    EXPECT_FALSE(t.AutoAdvance);
    std::ofstream(ini) << "[Mode]\nPlaySpeed=2\nIntervalSeconds=0.1\n";
    EXPECT_EQ(ReadSettings(ini).IntervalMs, 0);
    // Written with a point, removed once unset.
    s = ReadSettings(ini);
    s.IntervalMs = 7500;
    ASSERT_TRUE(WriteSettings(s, ini));
    EXPECT_NE(ReadAll(ini).find("IntervalSeconds=7.5\n"), std::string::npos) << ReadAll(ini);
    EXPECT_EQ(ReadSettings(ini), s);
    s.IntervalMs = 0;
    ASSERT_TRUE(WriteSettings(s, ini));
    // Zero means unset, and the key disappears instead of being written as 0.
    EXPECT_EQ(ReadAll(ini).find("IntervalSeconds"), std::string::npos) << ReadAll(ini);
    // What the end of a show writes after + and -: the interval and the nearest speed.
    s.IntervalMs = 1500;
    s.PlaySpeed = NearestPlaySpeed(1500);
    ASSERT_TRUE(WriteLiveInterval(s, ini));
    EXPECT_EQ(ReadSettings(ini).IntervalMs, 1500);
    // 1500 is below 2750, so the nearest speed is 2.
    EXPECT_EQ(ReadSettings(ini).PlaySpeed, 2);
    std::remove(ini.c_str());
    // rmdir takes only an empty folder, so the file has to go first.
    rmdir(ini.substr(0, ini.rfind('/')).c_str());
}

TEST(PlayIntervalTest, AlbumKeysRoundTrip) {
    const std::string ini = TempIni();
    ShowSettings s;
    s.ShowTime = s.Recurse = s.Order = s.Shuffle = s.CaptionsFromPhotos = 1;
    ASSERT_TRUE(WriteSettings(s, ini));
    EXPECT_EQ(ReadSettings(ini), s);
    // The search text spans several lines, so it also fixes the order of the keys and their place
    // right under the section name.
    EXPECT_NE(ReadAll(ini).find("[Album]\nRecurse=1\nOrder=1\nShuffle=1\nCaptionsFromPhotos=1\n"), std::string::npos);
    std::ofstream(ini) << "[Album]\nOrder=7\nShuffle=-1\n";
    // Values out of range are pulled to the nearest limit: 7 becomes 1 and -1 becomes 0.
    EXPECT_EQ(ReadSettings(ini).Order, 1);
    EXPECT_EQ(ReadSettings(ini).Shuffle, 0);
    std::remove(ini.c_str());
    rmdir(ini.substr(0, ini.rfind('/')).c_str());
}

}  // namespace
