/*
 * Checks how the text of a slide list becomes slides, and how SlideList then loads, walks, trims
 * and shows them. The parser tests hand literal text to ParseList and compare the fields, while
 * the SlideList tests mostly go through a real file on disk. FakeMessages and FakeShow take the
 * place of the message boxes and the show window: SlideList calls them, they record what arrived,
 * and the assertions read those records. FakeShow also calls back into the list for the next path,
 * so tests with a window load the list first, then install the fake through CreateShowWindow, then
 * move or start.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <future>

#include "list_file.h"
#include "temp_folder_test.h"
#include "slide_list.h"
#include "text_encoding.h"

namespace {

struct CapturedMessage {
    std::string Text, Title;
};

// Answers each box with Ok at once, so no test waits for a user, and keeps the texts in order:
// back() is the latest, and the size tells whether a call reported exactly once.
class FakeMessages : public MessageBoxHost {
public:
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons, MessageIcon) override {
        Shown.push_back({text, title});
        return MessageAnswer::Ok;
    }
    std::vector<CapturedMessage> Shown;
};

// A show window that reads "pictures" by name: a path containing "bad" cannot be read.
class FakeShow : public ShowHost {
public:
    explicit FakeShow(SlideList& list) : List(list) {}
    bool LoadNext() override {
        const auto path = List.NextPath();
        Loaded.push_back(path ? *path : "<none>");
        return path && path->find("bad") == std::string::npos;
    }
    void MakeVisible() override { Visible = true; }
    void Step(bool preload) override { Steps.push_back(preload); }
    // Held by reference, so the list must outlive the fake: declare the list first.
    SlideList& List;
    std::vector<std::string> Loaded;
    std::vector<bool> Steps;
    bool Visible = false;
};

// Binary mode keeps "\r\n" and non-UTF-8 bytes as given. The temporary stream closes at the end of
// its statement, so the text is on disk before the path is returned; a second call with the same
// name replaces the file.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(ListFileTest, TagsAndOrder) {
    const auto slides = ParseList(
        "@dropped title\n"
        "; a comment\n"
        "!D:/Foto/mare.jpg\n"
        "@Al mare\n"
        "$Agosto\n"
        "#first memo\n"
        "#second memo\n"
        "\n"
        "!\r\n"
        "@ spaces kept \r\n"
        "!D:/Foto/mare.jpg\n"
        "@\n");
    // Only a '!' line opens a slide, so the title before the first one is dropped and the bare
    // "!\r\n" still counts, with an empty path. The same path listed twice gives two slides.
    ASSERT_EQ(slides.size(), 3u);
    EXPECT_EQ(slides[0].Path, "D:/Foto/mare.jpg");
    EXPECT_EQ(slides[0].Title, "Al mare");
    EXPECT_EQ(slides[0].Date, "Agosto");
    // A repeated tag overwrites the earlier value; the memos are not joined.
    EXPECT_EQ(slides[0].Memo, "second memo");
    EXPECT_EQ(slides[1].Path, "");
    EXPECT_EQ(slides[1].Title, " spaces kept ");
    EXPECT_EQ(slides[2].Path, "D:/Foto/mare.jpg");
    EXPECT_EQ(slides[2].Title, "");
    EXPECT_FALSE(slides[0].Marked);
}

TEST(ListFileTest, LongLinesAreReadInPieces) {
    const std::string path(299, 'p');
    const auto slides = ParseList("!" + path + "\n");
    ASSERT_EQ(slides.size(), 1u);
    // A piece holds 254 characters: the tag and 253 of the value. The text here is 300 long, so 46
    // are left over, and since 'p' is no tag they are ignored.
    EXPECT_EQ(slides[0].Path, path.substr(0, 253));
    // The rest (46 characters) is a line of its own: its first character is its tag.
    const auto tagged = ParseList("!" + std::string(253, 'x') + "@Titolo\n");
    // The '!' and 253 x fill the first piece exactly, so "@Titolo" begins the next one and is read
    // as a title of the same slide, with no line break between them.
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0].Title, "Titolo");
    // Characters, not bytes: 254 accented letters make one piece.
    std::string accented;
    // Each letter takes two bytes, so the path is 506 bytes long yet still fits in one piece. A
    // limit counted in bytes would cut it and lose the title after it.
    for (int i = 0; i < 253; ++i) accented += "\xC3\xA8";
    const auto wide = ParseList("@x\n!" + accented + "@y\n");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].Path, accented);
    EXPECT_EQ(wide[0].Title, "y");
}

TEST(ListFileTest, EncodingsAndMarks) {
    // A lone E0 byte followed by a space is not valid UTF-8, so the text is taken as Windows-1252,
    // where 80 is the euro sign. The fields come out as UTF-8 either way.
    const auto latin = ParseList("!foto.jpg\n@Citt\xE0 \x80\n");  // Windows-1252
    ASSERT_EQ(latin.size(), 1u);
    EXPECT_EQ(latin[0].Title, "Citt\xC3\xA0 \xE2\x82\xAC");
    const auto utf8 = ParseList("\xEF\xBB\xBF!foto.jpg\n@Citt\xC3\xA0\n");
    ASSERT_EQ(utf8.size(), 1u);
    EXPECT_EQ(utf8[0].Title, "Citt\xC3\xA0");
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA8"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
    // E8 announces a three-byte sequence, but a space follows in place of a continuation byte.
    EXPECT_FALSE(IsValidUtf8("\xE8 bello"));
}

TEST(SlideListTest, LoadMessages) {
    FakeMessages messages;
    SlideList list("/opt/brisu/", "Brisu", messages);
    EXPECT_FALSE(list.LoadList(testing::TempDir() + "missing.lst"));
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].Text, "Impossibile aprire " + testing::TempDir() + "missing.lst");
    EXPECT_EQ(messages.Shown[0].Title, "Brisu");

    // The file opens, but a comment and a title without a slide leave nothing to show, so the
    // message is the one for an empty list, not for a failed open.
    const std::string comments = WriteFile("comments.lst", "; nothing\n@title\n");
    EXPECT_FALSE(list.LoadList(comments));
    EXPECT_EQ(messages.Shown.back().Text, comments + " \xC3\xA8 vuoto");

    EXPECT_FALSE(list.LoadList(""));  // the default list of the program folder
    EXPECT_EQ(messages.Shown.back().Text, "Impossibile aprire /opt/brisu/Brisu.lst");
    EXPECT_FALSE(list.LoadList(testing::TempDir()));  // a folder is no list
}

class SpecialListTest : public TempFolderTest {};

TEST_F(SpecialListTest, OnlyARegularFileOfAListsSizeIsRead) {
    // A device, a FIFO (which no one writes to) and a file past the size limit are refused
    // at once with message 109; nothing of them is read.
    const std::string fifo = dir + "pipe.lst";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir + "huge.lst";
    {
        const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // One byte over the limit, the smallest size that has to be refused.
        ASSERT_EQ(ftruncate(fd, kMaxListBytes + 1), 0);  // sparse: no disk is taken
        close(fd);
    }
    // The first element is spelled as a std::string because a braced list in a range-for needs
    // elements of one type.
    for (const std::string& path : {std::string("/dev/zero"), fifo, huge, dir}) {
        FakeMessages messages;
        SlideList list("/p/", "Brisu", messages);
        // Loading runs on another thread because opening a FIFO for reading blocks until a writer
        // appears; the time limit turns such a hang into a reported failure. The future is
        // declared after the list and messages it uses, so it is destroyed, and waited for, before
        // them.
        auto loading = std::async(std::launch::async, [&] { return list.LoadList(path); });
        if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << path << " still being read after 5 s";
            // With O_NONBLOCK this open fails at once when no reader is waiting, instead of
            // blocking in its turn. A reader stuck in its open is released, so get() below can
            // return.
            close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets a blocked open of the FIFO go
        }
        EXPECT_FALSE(loading.get()) << path;
        ASSERT_EQ(messages.Shown.size(), 1u) << path;
        EXPECT_EQ(messages.Shown[0].Text, "Impossibile aprire " + path);
    }
    // Named alone as the album (not by /lst:), a device or a FIFO under any name is taken
    // as the list: message 109 too.
    const std::string bare = dir + "pipe";
    ASSERT_EQ(mkfifo(bare.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), bare, fifo}) {
        FakeMessages messages;
        SlideList list("/p/", "Brisu", messages);
        // Called on the test's own thread with no time limit: a FIFO that was opened for a
        // blocking read here would hang the test, not fail it.
        EXPECT_FALSE(list.LoadNamed({path}, {}, nullptr)) << path;
        ASSERT_EQ(messages.Shown.size(), 1u) << path;
        EXPECT_EQ(messages.Shown[0].Text, "Impossibile aprire " + path);
    }
    // An ordinary file is read as before.
    std::ofstream(dir + "small.lst") << "!a.jpg\n";
    FakeMessages messages;
    SlideList list("/p/", "Brisu", messages);
    EXPECT_TRUE(list.LoadList(dir + "small.lst"));
    EXPECT_EQ(list.ItemCount(), 1);
}

struct AdvanceCase {
    int RepeatMode;
    bool Result;
    int IndexAfter;
    bool ReloadsFirst;
};

// Each row starts from a fresh list of three slides, steps to the last (index 2) and advances once
// more. Mode 0 stops there, mode 1 wraps to index 0 and loads "a" again, mode 2 stops and switches
// to marked slides only, and mode 7 returns true with the index at 3, one past the last slide.
TEST(SlideListTest, AdvancePastTheLastSlide) {
    const AdvanceCase cases[] = {{0, false, 2, false}, {1, true, 0, true}, {2, false, 2, false}, {7, true, 3, false}};
    for (const auto& c : cases) {
        FakeMessages messages;
        SlideList list("/p/", "Brisu", messages);
        ASSERT_TRUE(list.LoadList(WriteFile("three.lst", "!a\n!b\n!c\n")));
        FakeShow show(list);
        // The factory returns the address of a local object, so the list must not delete the
        // window it is given.
        ASSERT_TRUE(list.CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return &show; }));
        list.RepeatMode = c.RepeatMode;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(list.Advance());
        EXPECT_EQ(list.CurrentIndex, 2);
        EXPECT_EQ(list.Advance(), c.Result) << c.RepeatMode;
        EXPECT_EQ(list.CurrentIndex, c.IndexAfter) << c.RepeatMode;
        // The emptiness test comes first because back() on an empty vector is undefined.
        EXPECT_EQ(!show.Loaded.empty() && show.Loaded.back() == "a", c.ReloadsFirst) << c.RepeatMode;
        if (c.RepeatMode == 2) {
            EXPECT_TRUE(list.MarkedOnly);
            // No slide is marked, so once MarkedOnly is set there is nothing left to advance to.
            EXPECT_FALSE(list.Advance());  // every later advance stops too
        }
    }
}

TEST(SlideListTest, MarkedNavigation) {
    FakeMessages messages;
    SlideList list("/p/", "Brisu", messages);
    ASSERT_TRUE(list.LoadList(WriteFile("five.lst", "!a\n!b\n!c\n!d\n!e\n")));
    FakeShow show(list);
    list.CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return &show; });
    EXPECT_FALSE(list.AnyMarked());
    list.Items[1]->Marked = list.Items[3]->Marked = true;
    EXPECT_TRUE(list.AnyMarked());
    list.CurrentIndex = 1;
    // Both searches leave out the current slide and do not wrap: from 1, itself marked, the next
    // is 3 and there is no previous one, which gives -1.
    EXPECT_EQ(list.NextMarked(), 3);
    EXPECT_EQ(list.PrevMarked(), -1);
    list.CurrentIndex = 4;
    EXPECT_EQ(list.PrevMarked(), 3);
    EXPECT_EQ(list.NextMarked(), -1);
    list.CurrentIndex = -1;
    list.MarkedOnly = true;
    EXPECT_TRUE(list.Advance());
    EXPECT_EQ(list.CurrentIndex, 1);
    EXPECT_EQ(show.Loaded.back(), "b");  // LoadAt loads the slide itself
    EXPECT_TRUE(list.Advance());
    EXPECT_EQ(list.CurrentIndex, 3);
    // Slide 3 is the last marked one, so the walk ends here although slide 4 follows.
    EXPECT_FALSE(list.Advance());
}

TEST(SlideListTest, NextPathRemoveNextAndCurrentItem) {
    FakeMessages messages;
    SlideList list("/p/", "Brisu", messages);
    ASSERT_TRUE(list.LoadList(WriteFile("two.lst", "!a\n@A\n!b\n")));
    EXPECT_EQ(list.NextPath().value(), "a");
    EXPECT_EQ(list.CurrentItem().Title, "A");
    // The index has gone from before the first slide to 0 without an Advance. The NextPath below
    // gives "b" and leaves the index there, since RemoveNext still finds "b" to remove.
    EXPECT_EQ(list.CurrentIndex, 0);
    EXPECT_EQ(list.NextPath().value(), "b");
    EXPECT_TRUE(list.RemoveNext());
    EXPECT_EQ(list.LastIndex, 0);
    EXPECT_FALSE(list.NextPath());
    list.CurrentIndex = -1;
    EXPECT_FALSE(list.RemoveNext());  // the last slide stays
}

// The count is capped by the slides that follow the current one, and at least one slide must
// remain. From -1 a count of 9 removes four of five and keeps "e"; from 0 it also removes four,
// but the slide kept is "a". A zero or negative count removes nothing.
TEST(SlideListTest, RemoveNextTakesARunOfSlidesAndKeepsTheLast) {
    FakeMessages messages;
    struct Case {
        int Current, Count, Removed, LastAfter;
        const char* Next;  // the next path afterwards, "" for none
    } cases[] = {
        {-1, 2, 2, 2, "c"}, {-1, 9, 4, 0, "e"}, {-1, 4, 4, 0, "e"}, {0, 3, 3, 1, "e"}, {0, 9, 4, 0, ""},
        {3, 1, 1, 3, ""},   {4, 1, 0, 4, ""},  {1, 0, 0, 4, "c"}, {1, -1, 0, 4, "c"},
    };
    for (const Case& c : cases) {
        SlideList list("/p/", "Brisu", messages);
        ASSERT_TRUE(list.LoadList(WriteFile("five-remove.lst", "!a\n!b\n!c\n!d\n!e\n")));
        list.CurrentIndex = c.Current;
        EXPECT_EQ(list.RemoveNext(c.Count), c.Removed) << c.Current << " " << c.Count;
        EXPECT_EQ(list.LastIndex, c.LastAfter) << c.Current << " " << c.Count;
        // LastIndex has to stay one less than the number of items after each removal.
        EXPECT_EQ(list.ItemCount(), c.LastAfter + 1);
        EXPECT_EQ(list.NextPath().value_or(""), c.Next) << c.Current << " " << c.Count;
    }
}

// After the counted slides, removal goes on while the predicate holds and stops at the first slide
// that fails it. From 0 with count 1, "b" goes by count, then "xc" and "xd" by predicate, making
// 3. From -1 with count 0, "a" fails at once, so the later matches stay.
TEST(SlideListTest, RemoveNextAlsoTakesTheSlidesAfterThatItIsToldOf) {
    FakeMessages messages;
    struct Case {
        const char* List;
        int Current, Count, Removed;
        const char* Next;  // "" for none
    } cases[] = {
        {"!a\n!b\n!xc\n!xd\n!e\n", -1, 0, 0, "a"}, {"!a\n!b\n!xc\n!xd\n!e\n", 0, 1, 3, "e"},
        {"!a\n!b\n!xc\n!xd\n!e\n", 1, 0, 2, "e"},  {"!a\n!b\n!xc\n!xd\n!e\n", 1, 1, 2, "e"},
        {"!a\n!xb\n!xc\n", 0, 0, 2, ""},            {"!xa\n!xb\n!xc\n", -1, 0, 2, "xc"},  // the last stays
        {"!xa\n!b\n!xc\n", -1, 0, 1, "b"},
    };
    for (const Case& c : cases) {
        SlideList list("/p/", "Brisu", messages);
        ASSERT_TRUE(list.LoadList(WriteFile("remove-while.lst", c.List)));
        list.CurrentIndex = c.Current;
        EXPECT_EQ(list.RemoveNext(c.Count, [](const SlideItem& slide) { return slide.Path[0] == 'x'; }), c.Removed)
            << c.List << c.Current;
        EXPECT_EQ(list.NextPath().value_or(""), c.Next) << c.List << c.Current;
        // Each '!' in these texts opens a slide, so counting them gives the number loaded.
        EXPECT_EQ(list.ItemCount(), int(std::count(c.List, c.List + std::strlen(c.List), '!')) - c.Removed);
    }
}

// A large list is read in parts side by side: the slides are those of the whole text read
// at once, whatever falls at the parts' edges (captions, long lines, other encodings).
TEST(ListFileTest, ALargeListReadInPartsIsReadAsAWhole) {
    std::string text = "\xEF\xBB\xBF@before any slide\n";
    const std::string longPath(300, 'p');
    // Round 0 meets all the conditions below, so each kind of line occurs at least once. The
    // differing periods, 2 to 13, keep shifting the mix, so a part's edge can fall on varied
    // content.
    for (int i = 0; text.size() < (size_t(17) << 20); ++i) {
        text += "!/foto/album " + std::to_string(i) + ".jpg" + (i % 3 == 0 ? "\r\n" : "\n");
        if (i % 2 == 0) text += "@Titolo " + std::to_string(i) + "\n";
        if (i % 5 == 0) text += "$Agosto\r\n#nota\n; a comment\n\n";
        if (i % 7 == 0) text += "@Citt\xE0 \x80\n";       // Windows-1252
        if (i % 11 == 0) text += "!" + longPath + "\n";    // in pieces: a slide, then a line "p..."
        // The memo fills its piece, so "!piece slide" opens a new slide in the middle of a
        // physical line. Splitting the text at line breaks alone must still give this result.
        if (i % 13 == 0) text += "#" + std::string(253, 'm') + "!piece slide\n";
    }
    // A '\r' is dropped only in front of '\n', so here it belongs to the path.
    text += "!/foto/last.jpg\r";  // the last line keeps its '\r'
    const std::vector<SlideItem> whole = ParseList(text);
    std::vector<std::unique_ptr<SlideItem>> parts;
    ParseListInto(text, parts);
    ASSERT_EQ(parts.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        const SlideItem& a = whole[i];
        const SlideItem& b = *parts[i];
        // ASSERT ends the test at the first difference; one shifted slide would otherwise report a
        // failure for nearly every slide after it.
        ASSERT_TRUE(a.Path == b.Path && a.Title == b.Title && a.Date == b.Date && a.Memo == b.Memo &&
                    a.HasTitleLine == b.HasTitleLine && a.HasDateLine == b.HasDateLine && a.HasMemoLine == b.HasMemoLine)
            << "slide " << i << " " << a.Path << " / " << b.Path;
    }
    EXPECT_EQ(whole.back().Path, "/foto/last.jpg\r");
    EXPECT_EQ(whole.front().Title, "Citt\xC3\xA0 \xE2\x82\xAC");  // the last title line of the slide
}

TEST(SlideListTest, StartShow) {
    FakeMessages messages;
    SlideList list("/p/", "Brisu", messages);
    ASSERT_TRUE(list.LoadList(WriteFile("start.lst", "!bad1\n!good\n")));
    FakeShow show(list);
    EXPECT_FALSE(list.StartShow());  // no window yet
    ASSERT_TRUE(list.CreateShowWindow([&](SlideList& l, const std::string& folder, const std::string& title) {
        EXPECT_EQ(&l, &list);
        EXPECT_EQ(folder, "/p/");
        EXPECT_EQ(title, "Brisu");
        return &show;
    }));
    // Cleared so that at(0) below is the message of the failed start, whatever came before.
    messages.Shown.clear();
    // The start fails on "bad1" and does not go on to "good", which could be read.
    EXPECT_FALSE(list.StartShow());  // the first picture is unreadable
    EXPECT_EQ(messages.Shown.at(0).Text, "Impossibile caricare file immagine con il nome");
    EXPECT_FALSE(show.Visible);

    // Erasing from Items directly bypasses RemoveNext, so LastIndex must be corrected by hand.
    list.Items.erase(list.Items.begin());
    list.LastIndex = 0;
    EXPECT_TRUE(list.StartShow());
    EXPECT_TRUE(show.Visible);
    // A successful start makes exactly one step, with preloading on.
    EXPECT_EQ(show.Steps, std::vector<bool>{true});
    EXPECT_FALSE(list.CreateShowWindow(nullptr));
}

}  // namespace
