// Albums from folders and files: the natural order of names, which files are pictures,
// hidden files, subfolders and link loops, list files told apart, and a big folder.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "album_sources.h"
#include "natural_order.h"
#include "slide_list.h"
#include "temp_folder_test.h"

namespace {

TEST(NaturalOrderTest, DigitsByValueTheRestByCodePointWithoutCase) {
    // Each name sorts before the next.
    // Each name sorts before the next: digits (0x30-0x39) and blanks come before '_' (0x5F)
    // and letters; case only breaks ties, as leading zeros do.
    const std::vector<std::string> ordered = {
        "",           "1",           "01",          "2",           "10",       "100",
        "_under",     "img 10",      "img2",        "img10a",      "img10b",   "IMG10C",
        "img12",      "IMG_0001",    "img_2",       "IMG_10",      "Photo",    "photo",
        "photo.jpg",  "photo1.jpg",  "photo2.jpg",  "photo10.jpg", "photo10.jpg.bak",
        "x99999999999999999999", "x100000000000000000000", "Zebra", "ábaco", "été", "日本",
    };
    // Neighbours are compared both ways round, as a comparison that is not its own mirror image
    // would break std::sort. The second of the two x names holds a number beyond 64 bits, so runs
    // of digits cannot be compared by converting them to an integer.
    for (size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_LT(NaturalCompare(ordered[i], ordered[i + 1]), 0) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_GT(NaturalCompare(ordered[i + 1], ordered[i]), 0) << ordered[i + 1] << " > " << ordered[i];
    }
    for (const std::string& name : ordered) EXPECT_EQ(NaturalCompare(name, name), 0) << name;
    // Sorting starts from the reverse. No two names compare equal, so only one result is possible.
    std::vector<std::string> shuffled(ordered.rbegin(), ordered.rend());
    std::sort(shuffled.begin(), shuffled.end(), NaturalLess);
    EXPECT_EQ(shuffled, ordered);
}

class SourcesTest : public TempFolderTest {
protected:
    // Creates the missing folders on the way, then the file. The search for '/' starts after the
    // temporary folder's own path: "a/deep/z.jpg" makes a, then a/deep. mkdir simply fails for
    // folders that are already there.
    void Touch(const std::string& name, const std::string& text = "") {
        const std::string path = dir + name;
        for (size_t slash = path.find('/', dir.size()); slash != std::string::npos; slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0755);
        std::ofstream(path) << text;
    }
    // Tells pictures by a first line "PIC", as the real probe tells them by their bytes.
    PictureProbe probe = [this](const std::string& path) {
        // Counts the calls, so a test can tell whether files were opened or judged by name alone.
        ++probed;
        std::ifstream in(path);
        std::string line;
        // An empty file has no first line and so is no picture to this probe.
        return std::getline(in, line) && line == "PIC";
    };
    int probed = 0;
    // Cuts off the temporary folder, so each path must begin with it.
    std::vector<std::string> Names(const std::vector<std::string>& paths) const {
        std::vector<std::string> names;
        for (const std::string& p : paths) names.push_back(p.substr(dir.size()));
        return names;
    }
};

// A known picture ending is enough, even for an empty file; any other name goes to the probe.
// Hidden files are left out, and with the default options so are subfolders.
TEST_F(SourcesTest, PicturesOfAFolderInNaturalOrder) {
    for (const char* name : {"img10.jpg", "img2.JPG", "IMG1.heic", "a.CR3", "b.webp", "notes.txt", "c.jxl", "d.avif",
                             ".hidden.jpg", "e.png", "f.tif", "g.gif", "h.bmp", "i.dng", "movie.mp4", "list.lst"})
        Touch(name);
    Touch("no ending", "PIC\n");  // a picture by its content
    Touch("lies.txt", "PIC\n");
    Touch(".secret/x.jpg");
    Touch("sub/y.jpg");
    const std::vector<std::string> names = Names(ListFolder(dir, {}, probe));
    EXPECT_EQ(names, (std::vector<std::string>{"a.CR3", "b.webp", "c.jxl", "d.avif", "e.png", "f.tif", "g.gif",
                                               "h.bmp", "i.dng", "IMG1.heic", "img2.JPG", "img10.jpg", "lies.txt",
                                               "no ending"}));
    // Only the files whose ending is not a picture's were opened.
    EXPECT_EQ(probed, 5);  // notes.txt, movie.mp4, list.lst, no ending, lies.txt
}

TEST_F(SourcesTest, SubfoldersLinksAndLoops) {
    Touch("b.jpg");
    Touch("a/2.jpg");
    Touch("a/10.jpg");
    Touch("a/deep/z.jpg");
    Touch("A10/x.jpg");
    Touch("a9/x.jpg");
    Touch(".hid/x.jpg");
    // The link leads from a/deep back up to a. A walk that did not remember the folders it had
    // visited would go round through a/deep/back again and again.
    ASSERT_EQ(symlink((dir + "a").c_str(), (dir + "a/deep/back").c_str()), 0);  // a loop
    ASSERT_EQ(symlink((dir + "b.jpg").c_str(), (dir + "link.jpg").c_str()), 0);
    ASSERT_EQ(symlink((dir + "gone.jpg").c_str(), (dir + "dangling.jpg").c_str()), 0);
    AlbumOptions flat;
    // A link to a picture is listed under its own name, while one whose target is missing is
    // dropped.
    EXPECT_EQ(Names(ListFolder(dir, flat, probe)), (std::vector<std::string>{"b.jpg", "link.jpg"}));
    AlbumOptions deep;
    deep.Recurse = true;
    // A folder's own pictures come first, then its subfolders in natural order, so a9 precedes
    // A10.
    EXPECT_EQ(Names(ListFolder(dir, deep, probe)),
              (std::vector<std::string>{"b.jpg", "link.jpg", "a/2.jpg", "a/10.jpg", "a/deep/z.jpg", "a9/x.jpg", "A10/x.jpg"}));
    // A link to a folder is followed once.
    ASSERT_EQ(symlink((dir + "a/deep").c_str(), (dir + "zz").c_str()), 0);
    // zz sorts after a, so a/deep has already been walked when the link to it is met.
    const auto twice = Names(ListFolder(dir, deep, probe));
    EXPECT_EQ(std::count(twice.begin(), twice.end(), "a/deep/z.jpg"), 1);
}

// The .lst ending decides by itself, in either case and with any content. Otherwise a picture is
// ruled out before the text is looked at: "photo" has a line starting with '!' but is no list.
TEST_F(SourcesTest, ListFilesAreToldByEndingOrContent) {
    Touch("album.LST", "anything");
    Touch("album.txt", "; my album\n!/p/a.jpg\n@A\n");
    Touch("photo", "PIC\n!not a list\n");
    Touch("notes.txt", "hello\n");
    EXPECT_TRUE(IsListFile(dir + "album.LST", probe));
    EXPECT_TRUE(IsListFile(dir + "album.txt", probe));
    EXPECT_FALSE(IsListFile(dir + "photo", probe));
    EXPECT_FALSE(IsListFile(dir + "notes.txt", probe));
}

TEST_F(SourcesTest, AnAlbumOfFoldersPicturesAndLists) {
    Touch("f/2.jpg");
    Touch("f/1.jpg");
    Touch("single.png");
    Touch("mix.lst", "!/x/listed.jpg\n@Listed\n!/x/other.jpg\n");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The arguments keep their order, and only the pictures within a folder are sorted. A missing
    // name adds nothing, so the five slides are one file, two from the folder and two from the
    // list.
    const std::vector<SlideItem> slides = CollectAlbum({"single.png", "missing", dir + "f", "mix.lst"}, {}, probe);
    ASSERT_EQ(slides.size(), 5u);
    EXPECT_EQ(slides[0].Path, dir + "single.png");  // made absolute
    EXPECT_EQ(slides[1].Path, dir + "f/1.jpg");
    EXPECT_EQ(slides[2].Path, dir + "f/2.jpg");
    EXPECT_EQ(slides[3].Path, "/x/listed.jpg");
    EXPECT_EQ(slides[3].Title, "Listed");
    EXPECT_TRUE(slides[3].HasTitleLine);
    EXPECT_FALSE(slides[4].HasTitleLine);
    // Slides from files and folders take their captions from the photo; those from a list do not,
    // even when the list gives no title, as for slide 4.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(slides[size_t(i)].CaptionsFromPhoto);
    for (int i = 3; i < 5; ++i) EXPECT_FALSE(slides[size_t(i)].CaptionsFromPhoto);
    // "." and ".." and doubled slashes are resolved in the text of the path: none of these folders
    // exists. Going up from the root stays at the root.
    EXPECT_EQ(AbsolutePath("a/../b/./c//d"), dir + "b/c/d");
    EXPECT_EQ(AbsolutePath("/.."), "/");
    // The working directory belongs to the whole process, so it is moved to a place that does not
    // depend on this test's folder.
    EXPECT_EQ(chdir("/"), 0);
}

class NoMessages : public MessageBoxHost {
public:
    MessageAnswer ShowMessage(const std::string& text, const std::string&, MessageButtons, MessageIcon) override {
        Shown.push_back(text);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> Shown;
};

// A folder with only a hidden picture counts as empty: loading fails and one message names the
// folder.
TEST_F(SourcesTest, AnEmptyFolderIsAnEmptyAlbum) {
    Touch("empty/.hidden.jpg");
    NoMessages messages;
    SlideList list(dir, "Brisu", messages);
    EXPECT_FALSE(list.LoadAlbum({dir + "empty"}, {}, probe));
    EXPECT_EQ(messages.Shown, std::vector<std::string>{dir + "empty è vuoto"});
}

TEST_F(SourcesTest, TwentyThousandFiles) {
    // Empty files: the listing reads names only.
    for (int i = 20000; i >= 1; --i) std::ofstream(dir + "IMG_" + std::to_string(i) + ".jpg");
    NoMessages messages;
    SlideList list(dir, "Brisu", messages);
    ASSERT_TRUE(list.LoadAlbum({dir}, {}, probe));
    EXPECT_EQ(list.ItemCount(), 20000);
    EXPECT_EQ(list.Item(0).Path, dir + "IMG_1.jpg");
    EXPECT_EQ(list.Item(19999).Path, dir + "IMG_20000.jpg");
    // The probe was never called: with 20000 files, opening each one would cost far more than
    // reading the names.
    EXPECT_EQ(probed, 0);
}

}  // namespace
