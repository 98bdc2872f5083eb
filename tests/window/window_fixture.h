// A show window over an album of patterned pictures in a temporary folder, with the
// input it takes, the presses it gets and the sound it is asked for recorded.
#pragma once

#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bmp.h"
#include "show_window.h"
#include "slide_list.h"

class RecordingSound : public SoundPlayer {
public:
    void PlayWav(const std::string& path, bool loop) override { Log.push_back("wav " + path + (loop ? " loop" : "")); }
    void StopWav() override { Log.push_back("stop wav"); }
    void PlayMidi(const std::string& path) override { Log.push_back("midi " + path); }
    void StopMidi() override { Log.push_back("stop midi"); }
    std::vector<std::string> Log;
};

class RecordingMessages : public MessageBoxHost {
public:
    MessageAnswer ShowMessage(const std::string& text, const std::string&, MessageButtons, MessageIcon) override {
        Asked.push_back(text);
        return MessageAnswer::No;
    }
    std::vector<std::string> Asked;
};

class TestWindow : public CShowWnd {
public:
    using CShowWnd::CShowWnd;
    // Off: each picture read at once, so that counts of steps and waits stay exact.
    bool Background = false;
    bool ReadsInBackground() override { return Background; }
    std::vector<PendingInput> TakePendingInput() override {
        std::vector<PendingInput> taken = CShowWnd::TakePendingInput();
        Taken.insert(Taken.end(), taken.begin(), taken.end());
        return taken;
    }
    struct Press {
        int Phase, EffectStep;
        Qt::MouseButton Button;
    };
    std::vector<Press> Presses;
    std::vector<PendingInput> Taken;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        Presses.push_back({Core().Phase, Core().EffectStep, event->button()});
        CShowWnd::mousePressEvent(event);
    }
};

struct SlideText {
    std::string Title, Date, Memo;
};

// Slide i is a w x h picture whose pixels all differ from their neighbours' and from
// those of the other slides.
inline bool MakePatternBmp(const std::string& path, int w, int h, int seed) {
    ZIsm picture;
    if (!picture.Create(1, w, h, 0, nullptr, 0, 0, kStoreAny)) return false;
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[3 * size_t(x)] = uint8_t(x * 7 + seed * 40);
            row[3 * size_t(x) + 1] = uint8_t(y * 5 + seed * 90);
            row[3 * size_t(x) + 2] = uint8_t((x + y) * 3 + seed * 20);
        }
        picture.WriteSpanRGB(0, w - 1, y, row.data());
    }
    return SaveBmp(picture, path);
}

class WindowAlbum {
public:
    // `ini` is the settings file; slide i gets texts[i] when given.
    WindowAlbum(int count, const std::string& ini, const std::vector<SlideText>& texts = {}) {
        folder = dir.path().toStdString() + "/";
        std::ofstream list(folder + "album.lst");
        for (int i = 0; i < count; ++i) {
            const std::string path = folder + "p" + std::to_string(i) + ".bmp";
            MakePatternBmp(path, 300 + 20 * i, 200, i);
            list << "!" << path << "\n";
            if (size_t(i) < texts.size()) {
                if (!texts[size_t(i)].Title.empty()) list << "@" << texts[size_t(i)].Title << "\n";
                if (!texts[size_t(i)].Date.empty()) list << "$" << texts[size_t(i)].Date << "\n";
                if (!texts[size_t(i)].Memo.empty()) list << "#" << texts[size_t(i)].Memo << "\n";
            }
        }
        list.close();
        std::ofstream(folder + "Brisu.ini") << ini;
        slides = std::make_unique<SlideList>(folder, "Brisu", messages);
        slides->LoadList(folder + "album.lst");
        slides->CreateShowWindow([this](SlideList& s, const std::string&, const std::string&) -> ShowHost* {
            window = std::make_unique<TestWindow>(s, folder + "Brisu.ini", ExecutableFolder());
            window->SetSound(&sound);
            return &window->Core();
        });
    }
    ~WindowAlbum() {
        window.reset();
        slides.reset();
    }
    ShowCore& Core() { return window->Core(); }

    QTemporaryDir dir;
    std::string folder;
    RecordingMessages messages;
    RecordingSound sound;
    std::unique_ptr<SlideList> slides;
    std::unique_ptr<TestWindow> window;
};

// Settings without effects, played by hand, on a dark blue background.
inline std::string PlainByHand(bool captions) {
    const std::string on = captions ? "1" : "0";
    return "[Mode]\nPlaySpeed=3\n[Show Text]\nWannaShowTitle=" + on + "\nWannaShowDate=" + on + "\nWannaShowMemo=" + on +
           "\n[Background]\nBGColorR=10\nBGColorG=20\nBGColorB=200\nSoundPath=\n[Effect]\nInEffect=0\nOutEffect=0\n";
}

inline QRgb ToRgb(uint32_t colourRef) {
    return qRgb(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF));
}

// The first pixel where `image` differs from the show's composition at PictureRect (its
// part (0, 0, width, height)) with the background colour everywhere else; (-1, -1) when
// none. Pixels outside `only`, or inside `skip`, are not compared.
inline QPoint FirstDifference(const QImage& image, const ShowCore& core, QRect only = QRect(), QRect skip = QRect()) {
    const QImage frame = image.convertToFormat(QImage::Format_RGB32);
    const ZIsm& c = *core.Composition;
    const ZRect& at = core.PictureRect;
    const QRect picture(at.left, at.top, std::min(at.Width(), c.Width()), std::min(at.Height(), c.Height));
    const QRgb background = ToRgb(core.Settings.BGColor);
    if (only.isNull()) only = frame.rect();
    std::vector<uint8_t> row(size_t(c.Width()) * 3 + 8);
    for (int y = only.top(); y <= only.bottom(); ++y) {
        const bool pictureRow = y >= picture.top() && y <= picture.bottom();
        if (pictureRow) c.ReadSpanRGB(0, c.Width() - 1, y - at.top, row.data());
        const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = only.left(); x <= only.right(); ++x) {
            QRgb want = background;
            if (pictureRow && x >= picture.left() && x <= picture.right()) {
                const uint8_t* p = &row[3 * size_t(x - at.left)];
                want = qRgb(p[2], p[1], p[0]);
            }
            if ((line[x] & 0xFFFFFF) != (want & 0xFFFFFF) && !skip.contains(x, y)) return {x, y};
        }
    }
    return {-1, -1};
}

// The rectangle of the bar, or of its show-bar button while the bar is hidden: the window's
// children draw there, over the frame.
inline QRect BarArea(const ShowCore& core) {
    const ZRect& r = core.Settings.ShowControlBar ? core.BarRect : core.ShowBarButtonRect;
    return QRect(r.left, r.top, r.Width(), r.Height());
}
