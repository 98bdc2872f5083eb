// The list writer: what it writes reads back as the same slides, one entry each.
#include <gtest/gtest.h>

#include "list_file.h"
#include "list_writer.h"

namespace {

// Line breaks and tabs in a value become spaces, and a value is cut to the 253 characters that fit
// in a piece after its tag. A value may itself begin with a tag character, since only the first
// character of a line is read as one: "@@chiocciola" gives "@chiocciola".
TEST(ListWriterTest, EntriesReadBackAsTheSameSlides) {
    const std::string longTitle(300, 'a');
    std::string longJapanese;
    for (int i = 0; i < 300; ++i) longJapanese += "日";
    struct Case {
        std::string Path, Title, Date, Memo;
        std::string WantTitle, WantMemo;
    } cases[] = {
        {"/foto/a.jpg", "Al mare", "18 dicembre 2026", "Il primo bagno", "Al mare", "Il primo bagno"},
        {"/foto/b.jpg", "Riga uno\nriga due\r", "", "a\tb", "Riga uno riga due ", "a b"},
        {"/foto/c.jpg", longTitle, "", longJapanese, std::string(253, 'a'), longJapanese.substr(0, 253 * 3)},
        {"/foto/d.jpg", "", "", "", "", ""},
        {"/foto/#e.jpg", "@chiocciola", "$", "#", "@chiocciola", "#"},
    };
    std::string text;
    // Entries are joined with nothing between them, so each must end its own last line.
    for (const Case& c : cases) text += FormatListEntry(c.Path, c.Title, c.Date, c.Memo);
    const std::vector<SlideItem> slides = ParseList(text);
    ASSERT_EQ(slides.size(), std::size(cases));
    for (size_t i = 0; i < slides.size(); ++i) {
        EXPECT_EQ(slides[i].Path, cases[i].Path);
        EXPECT_EQ(slides[i].Title, cases[i].WantTitle) << i;
        EXPECT_EQ(slides[i].Date, ListValue(cases[i].Date)) << i;
        EXPECT_EQ(slides[i].Memo, cases[i].WantMemo) << i;
    }
    EXPECT_EQ(FormatListEntry("/a\nb.jpg", "x", "", ""), "");  // a path is never bent to fit
    // The slash and 253 letters make 254 characters, one more than fits, so the whole entry is
    // refused, not shortened.
    EXPECT_EQ(FormatListEntry("/" + std::string(253, 'p'), "x", "", ""), "");
    EXPECT_EQ(FormatListEntry("", "x", "", ""), "");
    EXPECT_EQ(ListValue("Citt\xE0"), "Città");  // Windows-1252 comes out as UTF-8
}

}  // namespace
