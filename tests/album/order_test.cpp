// The album's order: shuffled passes and the order by date taken.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "album_order.h"
#include "slide_list.h"

namespace {

// One object plays both the message boxes and the show. It reports success and draws nothing, so
// the list can be stepped without a window.
class Quiet : public MessageBoxHost, public ShowHost {
public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
        return MessageAnswer::Ok;
    }
    bool LoadNext() override { return true; }
    void MakeVisible() override {}
    void Step(bool) override {}
};

// Only the path is set; the tests use it as the slide's identity.
std::unique_ptr<SlideItem> Slide(const std::string& path) {
    auto slide = std::make_unique<SlideItem>();
    slide->Path = path;
    return slide;
}

// A pass is count calls of Advance. Each pass must show every slide once and must not open with
// the slide that closed the pass before.
TEST(AlbumOrderTest, EveryPassIsANewOrderWithoutRepeats) {
    for (int count : {2, 3, 10}) {
        Quiet quiet;
        SlideList list("/", "Brisu", quiet);
        for (int i = 0; i < count; ++i) list.Items.push_back(Slide(std::to_string(i)));
        // The items are put in directly and not loaded from a list, so the index of the last one
        // has to be set to match.
        list.LastIndex = count - 1;
        list.Shuffle = true;
        // A fixed seed makes every run the same, so the bounds on the number of different orders
        // cannot fail by chance.
        list.Random.seed(20261218);
        // The list is handed quiet as both message host and show. Declared before the list, quiet
        // is destroyed after it.
        ASSERT_TRUE(list.CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return &quiet; }));
        ASSERT_TRUE(list.StartShow());
        std::set<std::vector<std::string>> orders;
        std::string lastOfPass;
        const int passes = 200;
        for (int pass = 0; pass < passes; ++pass) {
            std::vector<std::string> order;
            for (int i = 0; i < count; ++i) {
                ASSERT_TRUE(list.Advance());
                order.push_back(list.Item(list.CurrentIndex).Path);
            }
            // A repeated slide would make the set smaller than the count.
            EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), size_t(count)) << "pass " << pass;
            if (pass > 0) EXPECT_NE(order.front(), lastOfPass) << "pass " << pass;
            lastOfPass = order.back();
            orders.insert(order);
        }
        // Passes differ: with 10 slides practically every one; with 3 several; with 2 the
        // rule leaves one order only (the last, never first again, stays last).
        if (count == 10) EXPECT_GT(orders.size(), size_t(passes - 2));
        if (count == 3) EXPECT_GE(orders.size(), size_t(3));
        if (count == 2) EXPECT_EQ(orders.size(), size_t(1));
    }
}

TEST(AlbumOrderTest, TheSameSeedTheSameOrders) {
    auto orders = [](uint64_t seed) {
        Slides slides;
        for (int i = 0; i < 20; ++i) slides.push_back(Slide(std::to_string(i)));
        std::mt19937_64 random(seed);
        std::vector<std::string> out;
        for (int pass = 0; pass < 3; ++pass) {
            // Each pass shuffles the order that the last one left, and is told which slide stood
            // at its end.
            ShufflePass(slides, random, slides.back().get());
            for (const auto& s : slides) out.push_back(s->Path);
        }
        return out;
    };
    EXPECT_EQ(orders(7), orders(7));
    EXPECT_NE(orders(7), orders(8));
}

// Dates compare as text, so a shorter date comes before the longer ones it begins: "2026-12"
// precedes "2026-12-18 09:00:00". Slides without a date go last, and equal dates keep their
// earlier order, as img3 and img5 do.
TEST(AlbumOrderTest, ByDateTakenOldestFirst) {
    const std::map<std::string, std::string> taken = {
        {"img1.jpg", "2026-12-18 14:05:33"}, {"img2.jpg", ""},          {"img3.jpg", "2024-01-01"},
        {"img4.jpg", "2026-12-18 09:00:00"}, {"img5.jpg", "2024-01-01"}, {"img6.jpg", ""},
        {"img7.jpg", "1999"},                {"img8.jpg", "2026-12"},
    };
    Slides slides;
    for (const auto& [path, date] : taken) slides.push_back(Slide(path));
    std::atomic<int> done{0};
    OrderByDate(slides, [&](const std::string& path) { return taken.at(path); }, &done, 3);
    std::vector<std::string> order;
    for (const auto& s : slides) order.push_back(s->Path);
    EXPECT_EQ(order, (std::vector<std::string>{"img7.jpg", "img3.jpg", "img5.jpg", "img8.jpg", "img4.jpg", "img1.jpg",
                                               "img2.jpg", "img6.jpg"}));
    // The counter reaches 8, so slides without a date are counted too.
    EXPECT_EQ(done.load(), 8);
}

}  // namespace
