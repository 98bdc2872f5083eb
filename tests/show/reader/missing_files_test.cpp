// Runs of unreadable slides: files missing from a folder that is there are looked up in
// one listing of the folder after a few misses, not opened one by one; a name the listing
// holds is still opened (and dropped when it cannot be read); names are compared byte for
// byte, and only where the file system compares them so; a folder that is gone is looked
// at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "slide_read.h"
#include "temp_folder_test.h"

namespace {

std::vector<std::string> tried;  // the paths the read was asked to open, in order

// Reads a slide as the decoders open it: without waiting, a regular file only.
bool OpeningRead(ZJpegIsm&, const std::string& path, const SlideReadParams&, ZSize&, std::unique_ptr<ZIsm>*) {
    tried.push_back(path);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular;
}

class MissingFilesTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        tried.clear();
        there = dir + "there/";
        mkdir(there.c_str(), 0755);
        for (const char* name : {"a.jpg", "Case.jpg", "odd \xFF\xFE.jpg", "new\nline.jpg", "tab\tand space.jpg"})
            std::ofstream(there + name) << "x";
        symlink((there + "nowhere.jpg").c_str(), (there + "dangling.jpg").c_str());  // listed, not readable
        mkdir((there + "folder.jpg").c_str(), 0755);
        mkfifo((there + "fifo.jpg").c_str(), 0644);
    }

    // The index read of `names` (paths in `folder`) after `misses` missing files there.
    int Read(const std::string& folder, int misses, const std::vector<std::string>& names) {
        SlideReadRequest request;
        for (int i = 0; i < misses; ++i) request.Paths.push_back(folder + "missing" + std::to_string(i) + ".jpg");
        for (const std::string& name : names) request.Paths.push_back(folder + name);
        ZJpegIsm picture(false);
        ZSize size;
        return ReadFirstReadable(picture, request, size, nullptr, OpeningRead);
    }
    int Tried(const std::string& path) const { return int(std::count(tried.begin(), tried.end(), path)); }

    std::string there;
};

TEST_F(MissingFilesTest, MissingFilesOfAFolderThatIsThereAreLookedUpInItsListing) {
    constexpr int kMisses = 1000;
    struct Case {
        std::vector<std::string> Names;  // after the misses
        int Index;                       // the one read, past the misses; -1 none
        std::vector<std::string> Opened;  // of Names, those opened
    };
    const Case cases[] = {
        {{"a.jpg"}, 0, {"a.jpg"}},
        // Names are the file system's, byte for byte: no other case, no decoding.
        {{"A.jpg", "case.jpg", "CASE.JPG", "Case.jpg"}, 3, {"Case.jpg"}},
        {{"odd \xFF.jpg", "odd \xFF\xFE.jpg"}, 1, {"odd \xFF\xFE.jpg"}},
        {{"new\nline.jpg", "a.jpg"}, 0, {"new\nline.jpg"}},
        {{"tab\tand space.jpg"}, 0, {"tab\tand space.jpg"}},
        // In the listing but not readable: opened, and passed over.
        {{"dangling.jpg", "folder.jpg", "fifo.jpg", "a.jpg"}, 3, {"dangling.jpg", "folder.jpg", "fifo.jpg", "a.jpg"}},
        {{"dangling.jpg", "b.jpg"}, -1, {"dangling.jpg"}},
        // A name with a slash is in another folder, looked for there.
        {{"sub/a.jpg", "a.jpg"}, 1, {"sub/a.jpg", "a.jpg"}},
    };
    for (const Case& c : cases) {
        tried.clear();
        const int index = Read(there, kMisses, c.Names);
        EXPECT_EQ(index, c.Index < 0 ? -1 : kMisses + c.Index) << c.Names.front();
        // The first misses are opened; once the folder is listed the rest are not.
        EXPECT_LE(Tried(there + "missing" + std::to_string(MissingFiles::kListAfterMisses - 1) + ".jpg"), 1);
        EXPECT_EQ(Tried(there + "missing" + std::to_string(MissingFiles::kListAfterMisses) + ".jpg"), 0);
        EXPECT_EQ(Tried(there + "missing" + std::to_string(kMisses - 1) + ".jpg"), 0);
        EXPECT_EQ(int(tried.size()) - MissingFiles::kListAfterMisses, int(c.Opened.size())) << c.Names.front();
        for (const std::string& name : c.Opened) EXPECT_EQ(Tried(there + name), 1) << name;
    }
}

TEST_F(MissingFilesTest, AFewMissesAreOpenedOneByOneAndAGoneFolderIsLookedAtOnce) {
    // Under the listing's threshold every file is opened, as the list gives them.
    EXPECT_EQ(Read(there, 10, {"a.jpg"}), 10);
    EXPECT_EQ(int(tried.size()), 11);
    tried.clear();
    // A folder that is gone: the first two of its files are opened, no more.
    EXPECT_EQ(Read(dir + "gone/", 1000, {}), -1);
    EXPECT_EQ(int(tried.size()), 2);
    tried.clear();
    // A file where the folder should be.
    EXPECT_EQ(Read(there + "a.jpg/", 1000, {}), -1);
    EXPECT_EQ(int(tried.size()), 2);
    tried.clear();
    // A file system whose names may not compare byte for byte (here /proc, not one known
    // to): its folders are not listed, every file is opened.
    EXPECT_EQ(Read("/proc/self/", 300, {"status"}), 300);
    EXPECT_EQ(int(tried.size()), 301);
}

TEST_F(MissingFilesTest, AFileThatAppearsAfterTheListingIsNotSeenByThatPass) {
    // One pass, one listing: the next pass (a new read) lists the folder again.
    MissingFiles missing;
    for (int i = 0; i < MissingFiles::kListAfterMisses; ++i) {
        const std::string path = there + "m" + std::to_string(i) + ".jpg";
        ASSERT_FALSE(missing.Known(path));
        missing.Unreadable(path);
    }
    EXPECT_FALSE(missing.Known(there + "a.jpg"));
    EXPECT_TRUE(missing.Known(there + "late.jpg"));
    std::ofstream(there + "late.jpg") << "x";
    EXPECT_TRUE(missing.Known(there + "late.jpg"));
    EXPECT_FALSE(MissingFiles().Known(there + "late.jpg"));
    // Other folders, and paths without one, are not known.
    EXPECT_FALSE(missing.Known(dir + "late.jpg"));
    EXPECT_FALSE(missing.Known("late.jpg"));
    EXPECT_FALSE(missing.Known(there));  // no name
}

}  // namespace
