// The show window on the offscreen platform: what is on the screen is the core's
// composition one to one, each effect step is shown before the next, and the input taken
// between steps reaches the core in order while the rest waits.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "control_bar.h"
#include "frame_painter.h"
#include "picture_files.h"
#include "program_fonts.h"
#include "window/window_fixture.h"

namespace {
void PostKey(QWidget* w, int key) { QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier)); }
void PostMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at = {5, 5}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QCoreApplication::postEvent(w, new QMouseEvent(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                                                   type == QEvent::MouseMove ? Qt::NoButton : button, held,
                                                   Qt::NoModifier));
}

// Settings with wipes both ways, 50 steps each, played by hand.
const std::string kSlowWipesByHand =
    "[Mode]\nPlaySpeed=3\n[Show Text]\nWannaShowTitle=0\nWannaShowDate=0\nWannaShowMemo=0\n"
    "[Background]\nBGColorR=0\nBGColorG=90\nBGColorB=0\nSoundPath=tune.wav\n"
    "[Effect]\nEffectSpeed=0\nInEffect=3\nInDirection=8\nOutEffect=3\nOutDirection=2\n";
}  // namespace

class ShowWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetProgramFontSubstitutes(); }

    void wholeShowIsTheCompositionOnTheBackground() {
        WindowAlbum album(3, PlainByHand(false));
        QVERIFY(album.window->StartShow());
        TestWindow& w = *album.window;
        QCOMPARE(w.geometry(), QRect(0, 0, w.screen()->geometry().width() + 1, w.screen()->geometry().height() + 1));
        QCOMPARE(album.Core().ClientRect, (ZRect{0, 0, w.width() + 1, w.height() + 1}));
        QCOMPARE(w.windowTitle(), QStringLiteral("Brisu"));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        for (int slide = 0; slide < 3; ++slide) {
            QCOMPARE(album.slides->CurrentIndex, slide);
            const QImage shot = w.grab().toImage();
            QCOMPARE(FirstDifference(shot, album.Core(), QRect(), BarArea(album.Core())), QPoint(-1, -1));
            QCOMPARE(FirstDifference(w.Frame(), album.Core()), QPoint(-1, -1));
            QCOMPARE(FirstDifference(w.screen()->grabWindow(w.winId()).toImage(), album.Core(), QRect(), BarArea(album.Core())),
                     QPoint(-1, -1));
            // The bar is hidden: its show-bar button is drawn over the frame.
            QVERIFY(!album.Core().ShowBarButtonRect.IsEmpty());
            const QRect button = BarArea(album.Core());
            QVERIFY(FirstDifference(shot, album.Core(), button) != QPoint(-1, -1));
            QTest::keyClick(&w, Qt::Key_Space);
        }
    }

    // Pan and zoom: once the photo has entered, the window draws a new frame at its
    // display refreshes, each the composition on the background, and a key by hand moves
    // on from the frame last shown.
    void motionFramesComeAtTheDisplayRefreshes() {
        WindowAlbum album(3, PlainByHand(false) + "Motion=2\n");
        QVERIFY(album.window->StartShow());
        TestWindow& w = *album.window;
        ShowCore& core = album.Core();
        QVERIFY(core.MotionRunning);
        QVERIFY(w.DrawsMotionFrames());
        QTest::qWait(300);
        const QImage first = w.Frame().copy();
        // Frames are drawn straight into the window's frame: the composition takes the
        // last one when asked, and it is what the screen shows.
        core.SettleMotionFrame();
        QCOMPARE(FirstDifference(first, core), QPoint(-1, -1));
        QTest::qWait(500);
        const QImage later = w.Frame().copy();
        QVERIFY(later != first);  // the photo moved
        core.SettleMotionFrame();
        QCOMPARE(FirstDifference(later, core), QPoint(-1, -1));
        QVERIFY(core.MotionShown > 0 && core.MotionShown < 0.2);  // of 10 s by hand
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(album.slides->CurrentIndex, 1);
        QVERIFY(core.MotionRunning);  // the next photo moves in its turn
        QVERIFY(!core.CurrentMotion.ZoomIn);
    }

    // A frame drawn straight into the window's frame is, pixel for pixel, the frame drawn
    // through the composition, with the bar shown and with the picture at its own size;
    // the leave effect starts from the last one shown.
    void motionFramesStraightIntoTheFrameAreThoseThroughTheComposition() {
        const struct { const char* Mode; const char* Motion; } cases[] = {
            {"", "Motion=2\n"},
            {"ShowControlBar=1\n", "Motion=1\n"},
            {"ViewSize=3\n", "Motion=2\n"},
        };
        for (const auto& c : cases) {
            WindowAlbum album(3, "[Mode]\n" + std::string(c.Mode) + PlainByHand(false).substr(7) + c.Motion);
            QVERIFY(album.window->StartShow());
            TestWindow& w = *album.window;
            ShowCore& core = album.Core();
            QVERIFY(core.MotionRunning);
            for (const double share : {0.1, 0.45, 0.8}) {
                core.MotionElapsedMs = core.MotionDurationMs() * share;
                core.MotionLastMs = w.NowMs();
                core.MotionShown = -1;
                core.OnFrame();
                QVERIFY(core.MotionInFrame);
                const QImage straight = w.Frame().copy();
                // The same moment again, through the composition.
                const MotionFrame shown = core.MotionOnScreen;
                core.SettleMotionFrame();
                QCOMPARE(FirstDifference(straight, core, QRect(), BarArea(core)), QPoint(-1, -1));
                w.MotionIntoFrame = false;
                w.Invalidate(core.PictureRect);
                core.ValidateBar();
                w.UpdateWindow();
                w.MotionIntoFrame = true;
                QCOMPARE(w.Frame(), straight);
                QCOMPARE(core.MotionOnScreen.Progress, shown.Progress);
            }
            // Once more straight into the frame; then the photo leaves from it.
            core.MotionShown = -1;
            core.OnFrame();
            QVERIFY(core.MotionInFrame);
            const QImage last = w.Frame().copy();
            core.EndMotion();
            QVERIFY(!core.MotionInFrame);
            QCOMPARE(FirstDifference(last, core, QRect(), BarArea(core)), QPoint(-1, -1));
            const ZIsm& current = *core.CurrentPicture;
            const ZIsm& composition = *core.Composition;
            QCOMPARE(current.Width(), composition.Width());
            for (int y = 0; y < current.Height; y += 7) {
                std::vector<uint8_t> a(size_t(current.Width()) * 3 + 8), b(a.size());
                current.ReadSpanRGB(0, current.Width() - 1, y, a.data());
                composition.ReadSpanRGB(0, composition.Width() - 1, y, b.data());
                QVERIFY(a == b);
            }
        }
    }

    void effectStepIsShownBeforeTheNextIsDrawn() {
        WindowAlbum album(3, kSlowWipesByHand);
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        int steps = 0, differing = 0;
        QImage previous;
        connect(&w, &CShowWnd::Waiting, &w, [&] {
            ShowCore& core = album.Core();
            if (core.Phase != 2 && core.Phase != 3) return;
            ++steps;
            // What the screen shows right after the step is the step's composition: in the
            // window's backing store (copied there straight) and as the window paints it
            // anywhere else (through a painter).
            const QImage shot = w.grab().toImage();
            const ZRect& r = core.PictureRect;
            const QRect picture(r.left, r.top, r.Width(), r.Height());
            const QPoint d = FirstDifference(shot, core, picture);
            if (d != QPoint(-1, -1)) QFAIL(qPrintable(QStringLiteral("step %1 differs at %2,%3").arg(core.EffectStep).arg(d.x()).arg(d.y())));
            const QPoint s = FirstDifference(w.screen()->grabWindow(w.winId()).toImage(), core, picture);
            if (s != QPoint(-1, -1)) QFAIL(qPrintable(QStringLiteral("step %1 on the screen differs at %2,%3").arg(core.EffectStep).arg(s.x()).arg(s.y())));
            if (!previous.isNull() && shot != previous) ++differing;
            previous = shot;
        });
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(steps, 100);  // 50 leaving, 50 entering
        QVERIFY(differing > 90);
        QCOMPARE(album.slides->CurrentIndex, 1);
    }

    void escapeInTheMiddleOfAnEffectEndsTheShow() {
        WindowAlbum album(3, kSlowWipesByHand);
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        QSignalSpy ended(&w, &CShowWnd::ShowEnded);
        int waits = 0;
        connect(&w, &CShowWnd::Waiting, &w, [&] {
            if (++waits == 20) PostKey(&w, Qt::Key_Escape);
        });
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(waits, 20);  // no step after the one whose pump took Escape
        QCOMPARE(ended.count(), 1);
        QVERIFY(album.Core().Closed);
        QVERIFY(w.HasEnded());
        QVERIFY(!w.isVisible());
        QCOMPARE(album.Core().Phase, 2);
        QCOMPARE(album.Core().EffectStep, 20);
        QVERIFY(album.sound.Log.back() == "stop midi");
        // The bar's visibility is stored.
        QFile ini(QString::fromStdString(album.folder + "Brisu.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("ShowControlBar=0"));
    }

    void keysAndLeftButtonsAreTakenInOrderWhileTheRestWaits() {
        WindowAlbum album(3, kSlowWipesByHand);
        TestWindow& w = *album.window;
        QWidget bar(&w);  // a bar's background: no command
        bar.setObjectName(QStringLiteral("ControlBar"));
        bar.setGeometry(0, w.height() - 30, 200, 30);
        bar.show();
        QVERIFY(w.StartShow());
        w.Taken.clear();
        int waits = 0, heldDuringEffect = 0;
        connect(&w, &CShowWnd::Waiting, &w, [&] {
            ++waits;
            if (waits == 3) {
                PostMouse(&bar, QEvent::MouseButtonPress, Qt::LeftButton);
                PostMouse(&bar, QEvent::MouseButtonRelease, Qt::LeftButton);
                PostMouse(&w, QEvent::MouseMove, Qt::NoButton, {40, 40});
                PostMouse(&w, QEvent::MouseButtonPress, Qt::RightButton);
                PostMouse(&w, QEvent::MouseButtonRelease, Qt::RightButton);
                PostKey(&w, Qt::Key_A);
            }
            if (waits == 10) heldDuringEffect = w.HeldInputCount();
        });
        QTest::keyClick(&w, Qt::Key_Space);
        // The key first, then the bar's button events; none stopped the effect.
        QCOMPARE(w.Taken.size(), size_t(3));
        QCOMPARE(w.Taken[0].Type, PendingInput::KeyDown);
        QCOMPARE(w.Taken[1].Type, PendingInput::LeftButtonDown);
        QCOMPARE(w.Taken[1].Target, PendingInput::Bar);
        QCOMPARE(w.Taken[2].Type, PendingInput::LeftButtonUp);
        QCOMPARE(heldDuringEffect, 3);  // the move and the right button's press and release
        QCOMPARE(waits, 100);
        QCOMPARE(album.slides->CurrentIndex, 1);
        // The right click came once the transition had ended, and went back a slide.
        QCoreApplication::processEvents();
        QCOMPARE(w.HeldInputCount(), 0);
        QCOMPARE(w.Presses.size(), size_t(1));
        QCOMPARE(w.Presses[0].Button, Qt::RightButton);
        QCOMPARE(w.Presses[0].Phase, 1);
        QCOMPARE(album.slides->CurrentIndex, 0);
    }

    void advanceTimerWaitsForTheOutermostEffectLoop() {
        WindowAlbum album(4, kSlowWipesByHand);
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        ShowCore& core = album.Core();
        int waits = 0, firedDuringEffect = 0;
        connect(&w, &CShowWnd::Waiting, &w, [&] {
            ++waits;
            if (waits == 3) {
                // The advance timer runs out while the effect's input is being taken.
                core.TimerOn = true;
                core.TimerId = kAdvanceTimer;
                w.StartTimer(kAdvanceTimer, 1);
            } else if (waits > 3 && waits <= 100 && !core.TimerOn) {
                ++firedDuringEffect;
            }
        });
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(firedDuringEffect, 0);
        QCOMPARE(album.slides->CurrentIndex, 1);
        // Then it runs, and moves the show on.
        QTRY_COMPARE(album.slides->CurrentIndex, 2);
        QVERIFY(!core.TimerOn);
    }

    void barButtonDuringAnEffectRunsItsCommand() {
        WindowAlbum album(4, "[Mode]\nShowControlBar=1\n" + kSlowWipesByHand.substr(7));
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        QVERIFY(album.Core().Settings.ShowControlBar);
        QWidget* next = nullptr;
        for (QWidget* c : w.findChildren<QWidget*>())
            if (c->property("brisuCommand").toInt() == CommandNext) next = c;
        QVERIFY(next);
        QVERIFY(next->isVisible() && next->isEnabled());
        w.Taken.clear();
        int waits = 0;
        connect(&w, &CShowWnd::Waiting, &w, [&] {
            if (++waits != 5) return;
            PostMouse(next, QEvent::MouseButtonPress, Qt::LeftButton);
            PostMouse(next, QEvent::MouseButtonRelease, Qt::LeftButton);
        });
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(w.Taken.size(), size_t(2));
        QCOMPARE(w.Taken[0].Target, PendingInput::BarControl);
        QCOMPARE(w.Taken[0].BarCommand, int(CommandNext));
        QCOMPARE(w.Taken[1].Type, PendingInput::LeftButtonUp);
        // ">>" during the leave effect finished the transition to slide 2 at once, without
        // the rest of its effects.
        QVERIFY(waits < 10);
        QCOMPARE(album.slides->CurrentIndex, 1);
        QCOMPARE(album.Core().Phase, 1);
    }

    void secondStartEndsTheShow_data() {
        QTest::addColumn<bool>("dialogOpen");
        QTest::newRow("in the middle of an effect") << false;
        QTest::newRow("with the About box open") << true;
    }

    // What another start asks acts as Escape: mid-transition, or with a dialog open, which is
    // closed as cancelled first.
    void secondStartEndsTheShow() {
        QFETCH(bool, dialogOpen);
        WindowAlbum album(3, kSlowWipesByHand);
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        QSignalSpy ended(&w, &CShowWnd::ShowEnded);
        int waits = 0;
        if (dialogOpen) {
            QTimer::singleShot(50, &w, [&] {
                QVERIFY(QApplication::activeModalWidget());
                w.OnEndRequested();
            });
            emit w.Bar()->Command(CommandAbout);
            QVERIFY(!QApplication::activeModalWidget());
        } else {
            connect(&w, &CShowWnd::Waiting, &w, [&] {
                if (++waits == 7) w.OnEndRequested();
            });
            QTest::keyClick(&w, Qt::Key_Space);
            QCOMPARE(waits, 7);
        }
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(album.Core().Closed);
        QVERIFY(!w.isVisible());
    }

    // The next slide still in its decoder (the test plug-in that sleeps while the picture
    // is held): the timer's advance waits for it, a key is taken meanwhile and the
    // hand-over ends the show within a few frames, without waiting for the decoder. From
    // the hand-over on, the read is held for a long while more and then let go: the show
    // must have ended well before that.
    void slowReadAnswersKeysAndTheHandOver() {
        constexpr int kHoldMs = 10000;  // the read's remaining time once the hand-over comes
        WindowAlbum album(3, "[Mode]\nPlaySpeed=2\n[Effect]\nEffectSpeed=2\nInEffect=3\nOutEffect=3\n");
        TestWindow& w = *album.window;
        w.Background = true;
        album.Core().ReadFunction = [](ZJpegIsm& picture, const std::string& path, const SlideReadParams& params,
                                       ZSize& size, std::unique_ptr<ZIsm>* motionSource) {
            if (!LoadWithDecoder(picture, path, "wbqslow32.so")) return false;
            size = {picture.Width(), picture.Height};
            if (motionSource) motionSource->reset();
            PreparePicture(picture, params.ViewSize, params.ScreenHeight, size);
            return true;
        };
        const std::string hold = album.folder + "p1.bmp.hold";
        std::ofstream(hold) << "";
        std::atomic<bool> testDone{false};
        std::thread release;  // lets the read go kHoldMs after the hand-over
        QVERIFY(w.StartShow());
        QVERIFY(album.Core().ReadPending());
        QSignalSpy ended(&w, &CShowWnd::ShowEnded);
        int heldWaits = 0, waitsAfterHandOver = -1, readsAtTheEnd = -1;
        QElapsedTimer handOver;
        connect(&w, &CShowWnd::Waiting, &w, [&] {
            if (waitsAfterHandOver >= 0) ++waitsAfterHandOver;
            ShowCore& core = album.Core();
            if (core.Phase != 2 || !core.ReadPending() || core.Closed) return;
            ++heldWaits;
            if (heldWaits == 3) PostKey(&w, Qt::Key_Space);
            if (heldWaits == 10) {
                handOver.start();
                release = std::thread([&] {
                    for (int ms = 0; ms < kHoldMs && !testDone; ms += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    std::remove(hold.c_str());
                });
                waitsAfterHandOver = 0;
                w.OnEndRequested();
            }
        });
        connect(&w, &CShowWnd::ShowEnded, &w, [&] { readsAtTheEnd = SlideReadsRunning(); });
        const bool endedInTime = QTest::qWaitFor([&] { return ended.count() == 1; }, 3 * kHoldMs);
        testDone = true;
        if (release.joinable()) release.join();
        QVERIFY(endedInTime);
        QVERIFY(handOver.isValid());
        QCOMPARE(readsAtTheEnd, 1);  // the decoder still slept: nobody waited for it
        QVERIFY2(handOver.elapsed() < kHoldMs / 2, qPrintable(QString::number(handOver.elapsed())));
        QVERIFY2(waitsAfterHandOver <= 2, qPrintable(QString::number(waitsAfterHandOver)));  // a frame or two
        QVERIFY(std::any_of(w.Taken.begin(), w.Taken.end(), [](const PendingInput& i) { return i.Key == KeySpace; }));
        QVERIFY(album.Core().Closed);
        QCOMPARE(album.slides->CurrentIndex, 1);
        QTRY_COMPARE_WITH_TIMEOUT(SlideReadsRunning(), 0, 3 * kHoldMs);
    }

    void activationLostAndRegainedMidTransition() {
        WindowAlbum album(3, kSlowWipesByHand);
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        // The window system telling that the program is active, as it is from the start,
        // changes nothing: no slide is skipped.
        w.OnApplicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(album.slides->CurrentIndex, 0);
        QCOMPARE(album.Core().Phase, 1);
        std::vector<int> steps;
        bool switchedAway = false;
        connect(&w, &CShowWnd::Waiting, &w, [&] {
            steps.push_back(album.Core().EffectStep);
            if (steps.size() == 10 && !switchedAway) {
                switchedAway = true;
                w.OnApplicationStateChanged(Qt::ApplicationInactive);
            }
        });
        album.sound.Log.clear();
        QTest::keyClick(&w, Qt::Key_Space);
        // The transition stopped at its tenth step, minimised and silent.
        QCOMPARE(steps.size(), size_t(10));
        QCOMPARE(album.Core().Phase, 2);
        QVERIFY(w.isMinimized());
        QCOMPARE(album.sound.Log, (std::vector<std::string>{"stop wav", "stop midi"}));
        // Back again: everything repainted, the same transition goes on from that step.
        QTest::qWait(20);  // the window system's answer to minimising
        steps.clear();
        w.OnApplicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!w.isMinimized());
        QVERIFY(!steps.empty());
        QCOMPARE(steps.front(), 10);
        QCOMPARE(steps.size(), size_t(41 + 50));
        QCOMPARE(album.Core().Phase, 1);
        QCOMPARE(album.slides->CurrentIndex, 1);
        QCOMPARE(FirstDifference(w.grab().toImage(), album.Core(), QRect(), BarArea(album.Core())), QPoint(-1, -1));
    }

    void captionLinesAndTheirOverflow() {
        const std::string longMemo(160, 'W');
        WindowAlbum album(2, PlainByHand(true),
                          {{"Roma", "1997", longMemo}, {"Perugia è più bella", "", ""}});
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        ShowCore& core = album.Core();
        QCOMPARE(w.LineHeight(), 24);
        const int W = core.ClientRect.Width();
        const QRgb background = ToRgb(core.Settings.BGColor);
        const QImage frame = w.Frame();
        auto whiteIn = [&](int x0, int x1, int y0, int y1) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = std::max(x0, 0); x < std::min(x1, frame.width()); ++x) n += (frame.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
            return n;
        };
        auto onlyBackground = [&](int x0, int x1, int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = std::max(x0, 0); x < std::min(x1, frame.width()); ++x)
                    if ((frame.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) return false;
            return true;
        };
        // The title line: "Roma  -  1997" centred on W, from the area's top, 24 pixels high.
        const int top = core.PictureArea.top, tw = w.TextWidth("Roma  -  1997");
        QVERIFY(tw < core.PictureArea.Width());
        QVERIFY(!core.TitleOverflow);
        const int left = (W - tw) / 2;
        QVERIFY(whiteIn(left, left + tw, top, top + 24) > 50);
        QVERIFY(onlyBackground(0, left, top, top + 24));
        QVERIFY(onlyBackground(left + tw, W, top, top + 24));
        QVERIFY(onlyBackground(0, W, top - 3, top));
        // The memo is wider than the screen: drawn across it, cut at both edges, flagged.
        const int bottom = core.PictureArea.bottom - 1;
        QVERIFY(core.MemoOverflow);
        QCOMPARE(core.MemoLineRect, (ZRect{core.ClientRect.left, bottom - 24, core.ClientRect.right, bottom}));
        QVERIFY(whiteIn(0, 20, bottom - 24, bottom) > 0);
        QVERIFY(whiteIn(frame.width() - 20, frame.width(), bottom - 24, bottom) > 0);
        QVERIFY(onlyBackground(0, W, bottom, bottom + 3));
        // The next slide's title has accented letters; the overflowing memo line is wiped.
        QTest::keyClick(&w, Qt::Key_Space);
        const QImage next = w.Frame();
        QCOMPARE(album.slides->CurrentIndex, 1);
        int white = 0;
        for (int y = top; y < top + 24; ++y)
            for (int x = 0; x < next.width(); ++x) white += (next.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        QVERIFY(white > 50);
        for (int x = 0; x < next.width(); ++x)
            QCOMPARE(next.pixel(x, bottom - 12) & 0xFFFFFF, background & 0xFFFFFF);
    }

    void backgroundPictureTilesFromTheWindowsCorner() {
        QTemporaryDir dir;
        const std::string clip = dir.path().toStdString() + "/clip.bmp";
        QVERIFY(MakePatternBmp(clip, 37, 23, 3));
        std::string ini = PlainByHand(false);
        ini.replace(ini.find("SoundPath="), 10, "ClipPath=" + clip + "\nSoundPath=");
        WindowAlbum album(2, ini);
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        ZIsm tile;
        QVERIFY(LoadFile(tile, clip));
        auto clipAt = [&](int x, int y) {
            uint8_t p[3 + 8];
            tile.ReadSpanRGB(x % 37, x % 37, y % 23, p);
            return qRgb(p[2], p[1], p[0]);
        };
        // Outside the picture area the background picture repeats from (0, 0); the area
        // itself has the plain colour around the picture.
        const QImage frame = w.Frame();
        const ZRect& area = album.Core().PictureArea;
        for (int y = 0; y < area.top; y += 3)
            for (int x = 0; x < frame.width(); x += 5) QCOMPARE(frame.pixel(x, y) & 0xFFFFFF, clipAt(x, y) & 0xFFFFFF);
        QCOMPARE(frame.pixel(area.left + 1, area.top + 1) & 0xFFFFFF, ToRgb(album.Core().Settings.BGColor) & 0xFFFFFF);
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(w.Frame().pixel(3, 4) & 0xFFFFFF, clipAt(3, 4) & 0xFFFFFF);
    }

    void wheelArrowsAndTheIntervalNotice() {
        WindowAlbum album(3, kSlowWipesByHand);
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        auto wheel = [&](int dy) {
            QWheelEvent e(QPointF(5, 5), QPointF(w.mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&w, &e);
        };
        wheel(-120);  // towards the user: the next slide, in a show by hand too
        QCOMPARE(album.Core().ShownIndex(), 1);
        wheel(60);  // half a notch does nothing; two halves are a notch
        QCOMPARE(album.Core().ShownIndex(), 1);
        wheel(60);
        QCOMPARE(album.Core().ShownIndex(), 0);
        // Keys and the wheel taken between effect steps: Right during the leave effect of
        // Space finishes the transition at once.
        int waits = 0;
        connect(&w, &CShowWnd::Waiting, &w, [&] {
            if (++waits == 5) PostKey(&w, Qt::Key_Right);
        });
        QTest::keyClick(&w, Qt::Key_Space);
        QCOMPARE(album.Core().Phase, 1);
        QCOMPARE(album.Core().ShownIndex(), 1);
        QVERIFY(waits < 10);
        QCOMPARE(ShowKeyOf(QKeyEvent(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier)), int(KeyMediaPlayPause));
        QCOMPARE(ShowKeyOf(QKeyEvent(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier)), int(KeyPlus));

        // In a timed show + puts the interval in a line of white text over the show.
        WindowAlbum timed(2, "[Mode]\nPlaySpeed=1\n[Effect]\nInEffect=0\nOutEffect=0\n");
        TestWindow& t = *timed.window;
        QVERIFY(t.StartShow());
        QTest::keyClick(&t, Qt::Key_Plus);
        QCOMPARE(timed.Core().Interval, 6000);
        QVERIFY(timed.Core().NoticeShown);
        const ZRect& r = timed.Core().Notice.Rect;
        int white = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) white += t.Frame().pixel(x, y) == qRgb(255, 255, 255);
        QVERIFY(white > 20);
        QTRY_VERIFY_WITH_TIMEOUT(!timed.Core().NoticeShown, 3000);  // gone after a second
        white = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) white += t.Frame().pixel(x, y) == qRgb(255, 255, 255);
        QCOMPARE(white, 0);
    }

    void fillsStopShortOfTheirLastColumnAndRow() {
        QImage frame = MakeFrame(20, 10);
        FillInto(frame, QRegion(frame.rect()), {2, 3, 8, 7}, 0x0000FF);  // red, 6 x 4 less one each way
        int red = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) red += frame.pixel(x, y) == qRgb(255, 0, 0);
        QCOMPARE(red, 5 * 3);
        QCOMPARE(frame.pixel(6, 5), qRgb(255, 0, 0));
        QCOMPARE(frame.pixel(7, 5), qRgb(0, 0, 0));
        QCOMPARE(frame.pixel(6, 6), qRgb(0, 0, 0));
    }
};

QTEST_MAIN(ShowWindowTest)
#include "show_window_test.moc"
