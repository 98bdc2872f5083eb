#include <gtest/gtest.h>

#include "command_line.h"
#include "program_folder.h"

namespace {

TEST(CommandLineTest, EveryForm) {
    struct Case {
        std::vector<std::string> Arguments;
        bool Settings;
        std::string List;
    };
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
        const std::string shown = c.Arguments.empty() ? "(none)" : c.Arguments[0];
        EXPECT_EQ(r.OpenSettingsOnly, c.Settings) << shown;
        EXPECT_EQ(r.ListPath, c.List) << shown;
    }
    EXPECT_TRUE(IsOption("/LsT", "lst", 3));
    EXPECT_FALSE(IsOption("ls", "lst", 3));
    EXPECT_FALSE(IsOption("--lst", "lst", 3));
}

TEST(CommandLineTest, ProgramFolderIsTheExecutablesFolder) {
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(SettingsFilePath(), folder + "Brisu.ini");
    EXPECT_EQ(DefaultListPath(), folder + "Brisu.lst");
}

}  // namespace
