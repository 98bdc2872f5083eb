/*
 * Checks how argument lists turn into a StartRequest, and where the program's own folder and
 * default files lie. The table tests feed their rows to ReadCommandLine and print the arguments of
 * a row that fails; one of them passes the request on to ScreenNumber. The path test needs real
 * files, so it fills a temporary folder and makes it the current one before its rows run, then
 * steps out and deletes it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "command_line.h"
#include "program_folder.h"

namespace {

// The "config" row needs a current folder without an entry of that name, since an existing one
// would be read as a path.
TEST(CommandLineTest, EveryForm) {
    struct Case {
        std::vector<std::string> Arguments;
        bool Settings;
        std::string List;
    };
    // One character after the option's letters is dropped as the separator, whatever it is:
    // "-lstXa b.lst" gives "a b.lst", and "/lst" with nothing behind it gives an empty path.
    const Case cases[] = {
        {{}, false, ""},
        {{"/lst:/album/viaggio.lst"}, false, "/album/viaggio.lst"},
        {{"-LST:/album/viaggio.lst"}, false, "/album/viaggio.lst"},
        {{"/lst=album.lst"}, false, "album.lst"},
        {{"-lstXa b.lst"}, false, "a b.lst"},
        {{"/lst"}, false, ""},
        {{"/lst:"}, false, ""},
        {{"/c"}, true, ""},
        {{"-C"}, true, ""},
        {{"config"}, true, ""},
        {{"foto.lst"}, false, ""},
        {{"/x", "/lst:second.lst"}, false, ""},  // only the first argument counts
        {{""}, false, ""},
    };
    for (const auto& c : cases) {
        const StartRequest r = ReadCommandLine(c.Arguments);
        // A row may have no arguments at all, and then there is no element 0 to show.
        const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments[0];
        EXPECT_EQ(r.OpenSettingsOnly, c.Settings) << shown;
        EXPECT_EQ(r.ListPath, c.List) << shown;
    }
    EXPECT_TRUE(IsOption("/LsT", "lst", 3));
    EXPECT_FALSE(IsOption("ls", "lst", 3));
    // Exactly one leading mark is taken: here the second dash stands where the "l" is expected.
    EXPECT_FALSE(IsOption("--lst", "lst", 3));
}

// Existing files and folders are always paths; the new options are whole words anywhere.
TEST(CommandLineTest, PathsAndWholeWordOptions) {
    // mkdtemp writes the folder's final name over the X's, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/cmdlineXXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string camera = dir + "/Camera", root = dir + "/r", list = dir + "/foto.lst", photo = dir + "/-c.jpg";
    mkdir(camera.c_str(), 0755);
    mkdir(root.c_str(), 0755);
    std::ofstream(list) << "!a.jpg\n";
    std::ofstream(photo) << "x";
    // The relative rows ("Camera", "r", "-c.jpg") name existing entries only from inside this
    // folder.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The defaults let a row spell out just what differs. A Screen of "-" means that no screen
    // option was read, which an empty string could not tell from an option with an empty value.
    struct Case {
        std::vector<std::string> Arguments;
        std::vector<std::string> Paths;
        bool Recurse = false, Settings = false;
        std::string List, Screen = "-";
    };
    const Case cases[] = {
        {{camera}, {camera}},
        {{"Camera"}, {"Camera"}},                           // not "c..." for the settings
        {{"config"}, {}, false, true},                      // does not exist: the old form
        {{"/r", camera}, {camera}, true},
        {{camera, "-R"}, {camera}, true},
        {{"r"}, {"r"}},                                     // a folder called r
        {{"/rr", camera}, {camera}},                        // not a whole word: ignored
        {{"/lst:" + camera}, {camera}},                     // a folder through the old form
        {{"/lst:" + list}, {}, false, false, list},
        {{list}, {list}},
        {{"-c.jpg", "Camera"}, {"-c.jpg", "Camera"}},       // an existing file beginning with '-'
        {{photo, "/screen:2", "/r"}, {photo}, true, false, "", "2"},
        {{"/SCREEN:1", "/c"}, {}, false, false, "", "1"},   // /c is not first: ignored
        {{"/screenx"}, {}},
        {{"/c", camera}, {camera}, false, true},
    };
    for (const Case& c : cases) {
        const StartRequest r = ReadCommandLine(c.Arguments);
        const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments[0];
        EXPECT_EQ(r.AlbumPaths, c.Paths) << shown;
        EXPECT_EQ(r.Recurse, c.Recurse) << shown;
        EXPECT_EQ(r.OpenSettingsOnly, c.Settings) << shown;
        EXPECT_EQ(r.ListPath, c.List) << shown;
        EXPECT_EQ(r.Screen.value_or("-"), c.Screen) << shown;
    }
    // Later tests share this process, so it must not be left in a folder that is about to vanish.
    EXPECT_EQ(chdir("/"), 0);
    std::system(("rm -rf " + dir).c_str());
}

TEST(CommandLineTest, TheScreensNumber) {
    struct Case {
        std::vector<std::string> Arguments;
        int Screen;
    };
    // The limit passed below is inclusive: 64 is kept and 65 gives 0, the same answer as for no
    // option or for text that is not a plain number.
    const Case cases[] = {
        {{"/screen:2"}, 2},
        {{"/lst:a.lst", "-SCREEN:1"}, 1},
        {{"/c", "/screen:3"}, 3},
        {{"/screen:64"}, 64},
        {{"/screen:65"}, 0},  // past any desk
        {{"/screen:0"}, 0},   // no screen 0: as the settings say
        {{"/screen:x"}, 0},
        {{"/screen:"}, 0},
        {{"/screen:+2"}, 0},
        {{"/screen:2", "/screen:1"}, 1},  // the last one holds
        {{"/screens:2"}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.Arguments) shown += a + " ";
        EXPECT_EQ(ScreenNumber(ReadCommandLine(c.Arguments), 64), c.Screen) << shown;
    }
}

TEST(CommandLineTest, ProgramFolderIsTheExecutablesFolder) {
    const std::string folder = ProgramFolder();
    // An assertion that stops the test, because front() and back() on an empty string are
    // undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    // The file name is appended without a separator, which is why the folder has to end in a
    // slash.
    EXPECT_EQ(SettingsFilePath(), folder + "Brisu.ini");
    EXPECT_EQ(DefaultListPath(), folder + "Brisu.lst");
}

}  // namespace
