// Saving photos: the folder check of the save dialog, and the copies with their names,
// questions and failures.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folder_rules.h"
#include "slide_list.h"

namespace {

// Message boxes that answer from a script and record what they were asked.
class RecordingMessages : public MessageBoxHost {
public:
    // Records the box first, then takes the next scripted answer, whatever kind of box it is; an
    // OK box uses one up too. When the script is empty a Yes/No question gets No, so nothing is
    // created or replaced unless a test says so.
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                              MessageIcon icon) override {
        Texts.push_back(text);
        Titles.push_back(title);
        Buttons.push_back(buttons);
        Icons.push_back(icon);
        if (Answers.empty()) return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
        const MessageAnswer a = Answers.front();
        Answers.erase(Answers.begin());
        return a;
    }
    std::vector<std::string> Texts, Titles;
    std::vector<MessageButtons> Buttons;
    std::vector<MessageIcon> Icons;
    std::vector<MessageAnswer> Answers;
};

// Returns an empty string for a file that cannot be opened, so a missing file and an empty one
// look the same here.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk when this
// returns. An existing file is overwritten.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// stat follows links, so a link to a folder counts as a folder; a missing path gives false.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Hidden names are included and only "." and ".." are left out, so a leftover temporary file would
// show up. A folder that cannot be opened gives the same empty set as an empty one.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

class SaveTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/savetestXXXXXX";
        dir = mkdtemp(pattern);
        dir += "/";
        mkdir((dir + "home").c_str(), 0755);
        mkdir((dir + "exists").c_str(), 0755);
        mkdir((dir + "a!b").c_str(), 0755);
        mkdir((dir + "src").c_str(), 0755);
        Write(dir + "file.txt", "not a folder");
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};

// The tests compare whole message texts, so a change of wording or line breaks in the dialog must
// be made here too.
const std::string kAsk = "Directory non esiste.\n\nCrea?";
const std::string kBad = "Percorso non valido";

// ValidateFolder takes the typed text by reference and, when it accepts it, replaces it with the
// cleaned path. The home folder is passed in, so "~" does not depend on who runs the test.
TEST_F(SaveTest, ValidateFolder) {
    struct Case {
        std::string Typed;
        std::vector<MessageAnswer> Answers;
        bool Valid;
        std::string Folder;  // afterwards, when valid ("H" stands for the home folder)
        std::vector<std::string> Asked;
    };
    const std::string d = dir;
    // Rows refused in spite of a scripted Yes, such as "Foto?", expect the refusal alone in Asked:
    // the bad path is turned down before any question about creating it.
    const Case cases[] = {
        {d + "exists", {}, true, d + "exists", {}},
        {"  " + d + "exists/  ", {}, true, d + "exists", {}},  // blanks and a trailing '/'
        {d + "a!b", {}, true, d + "a!b", {}},                  // an existing folder is taken as it is
        {"/", {}, true, "/", {}},
        {d + "new/deeper/level", {MessageAnswer::Yes}, true, d + "new/deeper/level", {kAsk}},
        {d + "declined/level", {MessageAnswer::No}, false, "", {kAsk}},
        {"~/pictures/2024", {MessageAnswer::Yes}, true, "H/pictures/2024", {kAsk}},
        {"~", {}, true, "H", {}},
        {"Foto/2024", {}, false, "", {kBad}},  // not an absolute path
        {"~user/x", {}, false, "", {kBad}},
        {d + "Foto?", {MessageAnswer::Yes}, false, "", {kBad}},
        {d + "x*y", {}, false, "", {kBad}},
        {d + "q\"<>", {}, false, "", {kBad}},
        {d + "new!", {}, false, "", {kBad}},
        {d + "file.txt", {}, false, "", {kBad}},  // a file is no folder
        {d + "file.txt/sub", {MessageAnswer::Yes}, false, "", {kBad}},
        {"", {}, false, "", {kBad}},
        {"   ", {}, false, "", {kBad}},
    };
    for (const Case& c : cases) {
        RecordingMessages messages;
        messages.Answers = c.Answers;
        // A copy, because the call may change it while the typed text is still needed as the row's
        // label.
        std::string folder = c.Typed;
        EXPECT_EQ(ValidateFolder(folder, messages, dir + "home"), c.Valid) << c.Typed;
        EXPECT_EQ(messages.Texts, c.Asked) << c.Typed;
        // After a refusal only the return value and the messages count; the text left in folder is
        // not checked.
        if (!c.Valid) continue;
        std::string expected = c.Folder;
        // "H/pictures/2024" becomes the test's home folder plus "/pictures/2024", and a lone "H"
        // becomes the home folder itself. The other valid folders begin with '/', so none is
        // mistaken for this mark.
        if (expected[0] == 'H') expected = dir + "home" + expected.substr(1);
        EXPECT_EQ(folder, expected) << c.Typed;
        EXPECT_TRUE(IsFolder(folder)) << c.Typed;
    }
    EXPECT_FALSE(IsFolder(dir + "declined"));  // nothing made when the user declines
    EXPECT_FALSE(IsFolder(dir + "Foto?"));
    // The question is a Yes/No question, the refusal an OK box.
    RecordingMessages messages;
    messages.Answers = {MessageAnswer::Yes};
    std::string folder = dir + "asked";
    ASSERT_TRUE(ValidateFolder(folder, messages, dir + "home"));
    EXPECT_EQ(messages.Buttons[0], MessageButtons::YesNo);
    EXPECT_EQ(messages.Icons[0], MessageIcon::Question);
    // The same recorder goes on, so the refusal is box number 1. The scripted Yes was used up by
    // the question before it.
    folder = "relative";
    ValidateFolder(folder, messages, dir + "home");
    EXPECT_EQ(messages.Buttons[1], MessageButtons::Ok);
}

class SavePhotosTest : public SaveTest {
protected:
    // Slides of (title, source file name); new sources hold their own names, and a name
    // with "missing" in it has no file.
    void MakeList(const std::vector<std::pair<std::string, std::string>>& slides) {
        // Builds the text of a list file: a "!" line with the path and, if there is a title, an
        // "@" line after it. {"Mare", "a.jpg"} gives "!", the path of src/a.jpg, then "@Mare".
        std::string text;
        for (const auto& [title, source] : slides) {
            const std::string path = dir + "src/" + source;
            // A source that already exists is left alone. The pipe test relies on this: opening a
            // pipe for writing would wait for a reader.
            if (source.find("missing") == std::string::npos && access(path.c_str(), F_OK) != 0)
                Write(path, "photo " + source);
            text += "!" + dir + "src/" + source + "\n";
            if (!title.empty()) text += "@" + title + "\n";
        }
        Write(dir + "album.lst", text);
        list = std::make_unique<SlideList>(dir, "Brisu", messages);
        ASSERT_TRUE(list->LoadList(dir + "album.lst"));
    }
    // Declared before the list that is given it, so it is destroyed after the list.
    RecordingMessages messages;
    std::unique_ptr<SlideList> list;
};

// A copy is named by its title with the source's extension, or by the source's own name if it has
// no title. The second "Mare" meets the file that the first one just made: Yes replaces it and
// counts 3 copies, No keeps "photo a.jpg" and counts 2.
TEST_F(SavePhotosTest, NamesFromTitlesAndADuplicateTitle) {
    struct Case {
        MessageAnswer Replace;
        int Count;
        std::string Mare;  // what Mare.jpg holds afterwards
    };
    for (const Case& c : {Case{MessageAnswer::Yes, 3, "photo c.jpg"}, Case{MessageAnswer::No, 2, "photo a.jpg"}}) {
        // Each round needs an empty folder; files left from the round before would raise further
        // questions.
        std::system(("rm -rf '" + dir + "out'").c_str());
        mkdir((dir + "out").c_str(), 0755);
        // Clears the recorder in place. It stays the same object, so a list made earlier still has
        // a valid message host.
        messages = {};
        MakeList({{"Mare", "a.jpg"}, {"", "b.jpg"}, {"Mare", "c.jpg"}});
        messages.Answers = {c.Replace};
        EXPECT_EQ(list->SavePhotos(true, dir + "out/", 1), c.Count);
        EXPECT_EQ(messages.Texts, std::vector<std::string>{dir + "out/Mare.jpg già esistente.\n\nSostituirlo?"});
        EXPECT_EQ(messages.Buttons, std::vector<MessageButtons>{MessageButtons::YesNo});
        EXPECT_EQ(ReadText(dir + "out/Mare.jpg"), c.Mare);
        EXPECT_EQ(ReadText(dir + "out/b.jpg"), "photo b.jpg");
        EXPECT_EQ(Names(dir + "out"), (std::set<std::string>{"Mare.jpg", "b.jpg"}));  // no temporary files
    }
}

// With false only one slide is saved, picked from the phase and the current index. In phase 2
// index 2 means slide 1, "Due", and index 0 wraps back to the last, "Tre". Index -1 in phase 1
// also gives "Tre".
TEST_F(SavePhotosTest, TheSlideOnTheScreen) {
    MakeList({{"Uno", "1.jpg"}, {"Due", "2.jpg"}, {"Tre", "3.jpg"}});
    struct Case {
        int Phase, CurrentIndex;
        std::string Saved;
    };
    // While a picture leaves (phase 2) the list is one slide on, the last one after a
    // wrap; after the end of the list the index is rewound with the last slide showing.
    for (const Case& c : {Case{1, 1, "Due.jpg"}, Case{3, 1, "Due.jpg"}, Case{2, 2, "Due.jpg"}, Case{2, 1, "Uno.jpg"},
                          Case{2, 0, "Tre.jpg"}, Case{1, -1, "Tre.jpg"}}) {
        std::system(("rm -rf '" + dir + "out'").c_str());
        mkdir((dir + "out").c_str(), 0755);
        // The index is set by hand in place of a running show.
        list->CurrentIndex = c.CurrentIndex;
        EXPECT_EQ(list->SavePhotos(false, dir + "out/", c.Phase), 1) << c.Phase << " " << c.CurrentIndex;
        EXPECT_EQ(Names(dir + "out"), std::set<std::string>{c.Saved}) << c.Phase << " " << c.CurrentIndex;
    }
}

// Slashes and control characters in a title, 0x7F among them, become '_', so a title can never
// name another folder: "../../escape" gives ".._.._escape.jpg". The dots may stay, since without a
// slash they are part of a plain name.
TEST_F(SavePhotosTest, TitlesNeverLeaveTheFolder) {
    struct Case {
        std::string Title, Source, Name;
    };
    // The sources for the titles ".." and "." have no extension on purpose of the rule: with one,
    // the name would no longer be just dots.
    const Case cases[] = {
        {"Al mare", "x.jpg", "Al mare.jpg"},
        {"../../escape", "e.jpg", ".._.._escape.jpg"},
        {"/etc/passwd", "p.jpg", "_etc_passwd.jpg"},
        {"a\tb\x7f", "t.jpg", "a_b_.jpg"},
        {"..", "noext", "noext"},  // would name the parent: the source's own name
        {".", "dotless", "dotless"},
        {"Notte", "plain", "Notte"},  // no extension, no full stop
        {"Fine", "ends.", "Fine"},
        {"", "own.JPG", "own.JPG"},
    };
    std::vector<std::pair<std::string, std::string>> slides;
    for (const Case& c : cases) slides.push_back({c.Title, c.Source});
    MakeList(slides);
    // The loop below matches slides to rows by index, so a row lost while loading would shift all
    // that follow.
    ASSERT_EQ(list->ItemCount(), int(std::size(cases)));
    std::set<std::string> expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(list->CopyName(int(i)), cases[i].Name) << cases[i].Title;
        expected.insert(cases[i].Name);
    }
    mkdir((dir + "out").c_str(), 0755);
    EXPECT_EQ(list->SavePhotos(true, dir + "out/", 1), int(std::size(cases)));
    EXPECT_EQ(Names(dir + "out"), expected);
    // Besides what SetUp made, only the list file and the out folder may be here.
    EXPECT_EQ(Names(dir), (std::set<std::string>{"home", "exists", "a!b", "src", "file.txt", "album.lst", "out"}));
    // The expected names all differ, so there is no question about replacing, and no copy fails.
    EXPECT_TRUE(messages.Texts.empty());
}

// A failure costs only its own slide: the box names the source and target, the loop goes on, and
// the return value counts the copies that succeeded.
TEST_F(SavePhotosTest, AFailedCopyKeepsTheOldFileAndTheOthersGoOn) {
    mkdir((dir + "out").c_str(), 0755);
    Write(dir + "out/Vecchia.jpg", "the old photo");
    MakeList({{"Vecchia", "missing.jpg"}, {"Nuova", "n.jpg"}});
    messages.Answers = {MessageAnswer::Yes};  // replace it
    EXPECT_EQ(list->SavePhotos(true, dir + "out/", 1), 1);
    // An assertion that stops the test, because the lines below read element 1.
    ASSERT_EQ(messages.Texts.size(), 2u);
    EXPECT_EQ(messages.Texts[1], "Impossibile salvare il file " + dir + "src/missing.jpg in " + dir + "out/Vecchia.jpg");
    EXPECT_EQ(messages.Buttons[1], MessageButtons::Ok);
    EXPECT_EQ(messages.Titles[1], "Brisu");
    // The user agreed to the replacement, yet the old photo must survive when its source turns out
    // to be missing.
    EXPECT_EQ(ReadText(dir + "out/Vecchia.jpg"), "the old photo");
    EXPECT_EQ(Names(dir + "out"), (std::set<std::string>{"Vecchia.jpg", "Nuova.jpg"}));

    // A copy that fails after it was written (the name is taken by a folder) leaves no
    // temporary file behind.
    mkdir((dir + "out/Cartella.jpg").c_str(), 0755);
    // The file inside keeps the folder from being empty and lets the test see afterwards that its
    // content was not touched.
    Write(dir + "out/Cartella.jpg/keep", "kept");
    MakeList({{"Cartella", "c.jpg"}});
    messages = {};
    messages.Answers = {MessageAnswer::Yes};
    EXPECT_EQ(list->SavePhotos(true, dir + "out/", 1), 0);
    // One box asks about replacing and the other reports the failure.
    EXPECT_EQ(messages.Texts.size(), 2u);
    EXPECT_EQ(Names(dir + "out"), (std::set<std::string>{"Vecchia.jpg", "Nuova.jpg", "Cartella.jpg"}));
    EXPECT_EQ(ReadText(dir + "out/Cartella.jpg/keep"), "kept");

    // A list naming a pipe (or a folder) is refused at once, not waited on.
    mkfifo((dir + "src/pipe.jpg").c_str(), 0644);
    // The pipe has to exist before MakeList, which would otherwise write a regular file under that
    // name. "../src" leads from src back to src itself, so the second source is a folder.
    MakeList({{"Tubo", "pipe.jpg"}, {"Cartella", "../src"}});
    messages = {};
    EXPECT_EQ(list->SavePhotos(true, dir + "out/", 1), 0);
    EXPECT_EQ(messages.Texts.size(), 2u);
    EXPECT_FALSE(Names(dir + "out").count("Tubo.jpg"));
}

// Every slide is tried and reported on its own; the first failure does not end the run.
TEST_F(SavePhotosTest, AFolderThatCannotBeWritten) {
    MakeList({{"Uno", "1.jpg"}, {"", "2.jpg"}});
    // A folder under a regular file cannot be written, even by root.
    EXPECT_EQ(list->SavePhotos(true, dir + "file.txt/", 1), 0);
    EXPECT_EQ(messages.Texts,
              (std::vector<std::string>{"Impossibile salvare il file " + dir + "src/1.jpg in " + dir + "file.txt/Uno.jpg",
                                        "Impossibile salvare il file " + dir + "src/2.jpg in " + dir + "file.txt/2.jpg"}));
    EXPECT_EQ(ReadText(dir + "file.txt"), "not a folder");
    if (geteuid() != 0) {  // permissions stop everyone but root
        mkdir((dir + "locked").c_str(), 0555);
        messages = {};
        // Only one slide is asked for, hence a single box. The folder can be listed but not
        // written, and must stay empty.
        EXPECT_EQ(list->SavePhotos(false, dir + "locked/", 1), 0);
        EXPECT_EQ(messages.Texts.size(), 1u);
        EXPECT_TRUE(Names(dir + "locked").empty());
    }
}

}  // namespace
