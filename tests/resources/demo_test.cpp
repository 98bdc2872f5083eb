// The demo album as shipped: every slide captioned, every photograph readable, and the
// tune a Standard MIDI File.
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "picture_files.h"
#include "slide_list.h"

namespace {
// File names are appended directly, so the folder has to end in a slash.
const std::string kDemo = BRISU_DEMO_FOLDER;

// Collects message texts instead of showing boxes, so a failed load can print its reason and the
// test never waits for an answer.
class NoMessages : public MessageBoxHost {
public:
    MessageAnswer ShowMessage(const std::string& text, const std::string&, MessageButtons, MessageIcon) override {
        Shown += text;
        return MessageAnswer::Ok;
    }
    std::string Shown;
};

TEST(DemoTest, EverySlideIsCaptionedAndReadable) {
    NoMessages messages;
    SlideList slides("/nonexistent/", "Brisu", messages);
    ASSERT_TRUE(slides.LoadList(kDemo + "demo.lst")) << messages.Shown;
    ASSERT_EQ(slides.ItemCount(), 8);
    // The photographs belong to a separate package. Without it the rest is skipped, but the list
    // itself has already been loaded and counted.
    if (access("/usr/share/backgrounds/mate/nature", R_OK) != 0) GTEST_SKIP() << "mate-backgrounds is not installed";
    for (int i = 0; i < slides.ItemCount(); ++i) {
        const SlideItem& item = slides.Item(i);
        SCOPED_TRACE(item.Path);
        EXPECT_FALSE(item.Title.empty());
        EXPECT_FALSE(item.Date.empty());
        EXPECT_FALSE(item.Memo.empty());
        ZIsm picture;
        EXPECT_TRUE(LoadFile(picture, item.Path));
        EXPECT_GE(picture.Width(), 1280);
    }
}

TEST(DemoTest, TuneIsAMidiFile) {
    std::ifstream tune(kDemo + "tema.mid", std::ios::binary);
    char head[14] = {};
    ASSERT_TRUE(tune.read(head, sizeof head));
    EXPECT_EQ(std::string(head, 4), "MThd");
    // The header has a 4-byte tag and a 4-byte length, then the format, high byte first, so its
    // low byte is at 9.
    EXPECT_EQ(head[9], 1);  // format 1: one track per instrument
}
}  // namespace
