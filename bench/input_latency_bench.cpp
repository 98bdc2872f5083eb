// Input answered during a slide read: an album of one large picture (a 12-megapixel HEIC,
// say) played by hand, no effects. Each time the show starts reading the next slide on its
// worker, another thread posts a key to the show window (as the window system's reader
// thread does) and times how long it takes to reach the show core: the window's key
// handler, or the show's taking of input while it waits for a held advance. Against the
// time the read itself takes, in the same run.
//
//   brisu_input_bench PICTURE [TRIALS]
//
// Two cases, taking turns: "showing" (the key 20 ms into the read, the slide on the
// screen) and "advance held" (Space 20 ms into the read, so that the advance waits for the
// read, then the key 30 ms later). The key is '+' (one step longer interval; by hand it
// changes nothing on the screen). Prints a markdown table.
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "show_window.h"
#include "slide_list.h"
#include "slide_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0, Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - t0).count();
}

std::atomic<int64_t> keyArrived{0};  // steady-clock nanoseconds; 0 while waiting

void MarkArrival() {
    int64_t none = 0;
    keyArrived.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
}

// The show window with the two places where a key reaches the core marked.
class TimedWindow : public CShowWnd {
public:
    using CShowWnd::CShowWnd;
    std::vector<PendingInput> TakePendingInput() override {
        std::vector<PendingInput> taken = CShowWnd::TakePendingInput();
        for (const PendingInput& i : taken)
            if (i.Type == PendingInput::KeyDown && i.Key == KeyPlus) MarkArrival();
        return taken;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Plus) MarkArrival();
        CShowWnd::keyPressEvent(event);
    }
};

class NoMessages : public MessageBoxHost {
public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
        return MessageAnswer::No;
    }
};

class Silence : public SoundPlayer {
public:
    void PlayWav(const std::string&, bool) override {}
    void StopWav() override {}
    void PlayMidi(const std::string&) override {}
    void StopMidi() override {}
};

void PostKey(QWidget* to, Qt::Key key, const QString& text = {}) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

bool WaitFor(const std::function<bool()>& done, double timeoutMs) {
    const Clock::time_point t0 = Clock::now();
    while (!done()) {
        if (MsSince(t0, Clock::now()) > timeoutMs) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

struct Trial {
    bool Held;
    double LatencyMs, ReadMs;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: brisu_input_bench PICTURE [TRIALS]\n");
        return 2;
    }
    const std::string picture = argv[1];
    const int trials = argc > 2 ? std::max(2, std::atoi(argv[2])) : 10;
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    {
        std::ofstream list(folder + "album.lst");
        for (int i = 0; i < trials + 2; ++i) {
            // A name of its own for each slide: no read can be taken for another's.
            const std::string link = folder + "slide" + std::to_string(i) + picture.substr(picture.rfind('.'));
            if (symlink(picture.c_str(), link.c_str()) != 0) return 1;
            list << "!" << link << "\n";
        }
        std::ofstream(folder + "Brisu.ini") << "[Mode]\nPlaySpeed=3\n[Effect]\nInEffect=0\nOutEffect=0\n"
                                               "[Background]\nSoundPath=\n[Show Text]\nWannaShowTitle=0\n"
                                               "WannaShowDate=0\nWannaShowMemo=0\n";
    }
    NoMessages messages;
    Silence silence;
    SlideList slides(folder, "Brisu", messages);
    slides.LoadList(folder + "album.lst");
    std::unique_ptr<TimedWindow> window;
    slides.CreateShowWindow([&](SlideList& s, const std::string&, const std::string&) -> ShowHost* {
        window = std::make_unique<TimedWindow>(s, folder + "Brisu.ini", ExecutableFolder());
        window->SetSound(&silence);
        return &window->Core();
    });
    if (!window) return 1;
    bool ended = false;
    QObject::connect(window.get(), &CShowWnd::ShowEnded, [&] {
        ended = true;
        app.quit();
    });

    // The first key event makes the keyboard's device object: here, on the thread of the
    // application, not on the poster's.
    { QKeyEvent first(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier); }
    std::vector<Trial> results;
    std::atomic<bool> failed{false};
    // A thread of Qt's own, as the window system's event reader is.
    std::unique_ptr<QThread> poster(QThread::create([&] {
        for (int t = 0; t < trials && !failed; ++t) {
            const bool held = t % 2 == 1;
            if (!WaitFor([] { return SlideReadsRunning() > 0; }, 20000)) {
                failed = true;
                break;
            }
            const Clock::time_point readStart = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (held) {
                PostKey(window.get(), Qt::Key_Space, " ");
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            keyArrived = 0;
            const Clock::time_point posted = Clock::now();
            PostKey(window.get(), Qt::Key_Plus, "+");
            const bool arrived = WaitFor([] { return keyArrived.load() != 0; }, 20000);
            const bool read = WaitFor([] { return SlideReadsRunning() == 0; }, 20000);
            if (!arrived || !read) {
                failed = true;
                break;
            }
            const Clock::time_point readEnd = Clock::now();
            const Clock::time_point at{Clock::duration(keyArrived.load())};
            results.push_back({held, MsSince(posted, at), MsSince(readStart, readEnd)});
            // The slide after it: by hand, unless the held advance already goes there.
            if (!held) PostKey(window.get(), Qt::Key_Space, " ");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostKey(window.get(), Qt::Key_Escape);
    }));
    poster->start();
    QTimer::singleShot(0, [&] {
        if (!window->StartShow()) failed = true, app.quit();
    });
    app.exec();
    poster->wait();
    window.reset();
    if (failed || !ended || results.empty()) {
        std::fprintf(stderr, "brisu_input_bench: the show did not read in the background as expected\n");
        return 1;
    }
    std::printf("| case | trials | key to core, median ms | max ms | read, median ms | median key / read |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const bool held : {false, true}) {
        std::vector<double> latency, read;
        for (const Trial& r : results)
            if (r.Held == held) latency.push_back(r.LatencyMs), read.push_back(r.ReadMs);
        if (latency.empty()) continue;
        std::printf("| %s | %zu | %.2f | %.2f | %.0f | %.4f |\n", held ? "advance held for the read" : "slide showing",
                    latency.size(), Median(latency), *std::max_element(latency.begin(), latency.end()), Median(read),
                    Median(latency) / Median(read));
    }
    std::printf("\nEach trial in turn, key to core ms:");
    for (const Trial& r : results) std::printf(" %.2f", r.LatencyMs);
    std::printf("\n");
    return 0;
}
