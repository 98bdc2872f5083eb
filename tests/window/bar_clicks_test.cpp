// Clicks on the control bar's buttons in the middle of a transition, with the press and
// the release as far apart as a person's: the press is taken between two effect steps,
// the release comes in the same wait, in a later one (the show went on meanwhile), or
// after the effect loop has returned. Each runs its command once.
#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QtTest>

#include "control_bar.h"
#include "program_fonts.h"
#include "window/window_fixture.h"

namespace {
void PostMouse(QWidget* w, QEvent::Type type, QPoint at) {
    const bool button = type != QEvent::MouseMove;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(w, new QMouseEvent(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                                                   button ? Qt::LeftButton : Qt::NoButton, held, Qt::NoModifier));
}

QAbstractButton* BarButton(QWidget& window, int command) {
    for (auto* b : window.findChildren<QAbstractButton*>())
        if (b->property("brisuCommand").toInt() == command) return b;
    return nullptr;
}

// Wipes both ways in 50 steps, the bar shown, no captions.
std::string Settings(bool byHand) {
    return std::string("[Mode]\nShowControlBar=1\nPlaySpeed=") + (byHand ? "3" : "2") +
           "\n[Show Text]\nWannaShowTitle=0\nWannaShowDate=0\nWannaShowMemo=0\n"
           "[Effect]\nEffectSpeed=0\nInEffect=3\nInDirection=8\nOutEffect=3\nOutDirection=2\n";
}

enum class Release { SameWait, LaterWait, AfterTheLoop };
}  // namespace

class BarClicksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetProgramFontSubstitutes(); }

    void aClickDuringATransitionRunsItsCommand_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("byHand");
        QTest::addColumn<int>("release");
        const struct {
            const char* Name;
            int Command;
            bool ByHand;
        } commands[] = {{"Esci", CommandQuit, false}, {">> by hand", CommandNext, true}, {"pause", CommandPlayPause, false}};
        const struct {
            const char* Name;
            Release When;
        } releases[] = {{"same wait", Release::SameWait}, {"later wait", Release::LaterWait},
                        {"after the loop", Release::AfterTheLoop}};
        for (const auto& c : commands)
            for (const auto& r : releases)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(c.Name, r.Name))) << c.Command << c.ByHand << int(r.When);
    }

    void aClickDuringATransitionRunsItsCommand() {
        QFETCH(int, command);
        QFETCH(bool, byHand);
        QFETCH(int, release);
        const Release when = Release(release);
        WindowAlbum album(4, Settings(byHand));
        TestWindow& w = *album.window;
        QVERIFY(w.StartShow());
        ShowCore& core = album.Core();
        QAbstractButton* button = BarButton(w, command);
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        const QPoint at = button->rect().center();
        int commands = 0;
        connect(album.window->Bar(), &ControlBar::Command, &w, [&] { ++commands; });
        bool pressed = false, released = false;
        int pressStep = 0, waitsAfterRelease = 0;
        connect(&w, &CShowWnd::Waiting, &w, [&] {
            if (released) ++waitsAfterRelease;
            if (core.Phase != 2 || core.Closed) return;
            if (!pressed && core.EffectStep == 5) {
                pressed = true;
                pressStep = core.EffectStep;
                PostMouse(button, QEvent::MouseButtonPress, at);
                if (when == Release::SameWait) PostMouse(button, QEvent::MouseButtonRelease, at), released = true;
                // The hand moves a little while the button is held: the show goes on.
                if (when == Release::LaterWait) PostMouse(&w, QEvent::MouseMove, {40, 40});
            } else if (pressed && !released && when == Release::LaterWait && core.EffectStep > pressStep + 1) {
                PostMouse(button, QEvent::MouseButtonRelease, at);
                released = true;
            }
        });
        // The transition: by hand a key starts it, a timed show's timer does.
        if (byHand) QTest::keyClick(&w, Qt::Key_Space);
        QTRY_VERIFY(pressed);
        if (when == Release::AfterTheLoop) {
            // The press stopped the effect; the loop has returned with the button held.
            QTRY_VERIFY(core.Interrupted && w.HeldInputCount() == 0 && !core.Closed);
            QCOMPARE(core.Phase, 2);
            QCOMPARE(core.EffectStep, pressStep);
            PostMouse(button, QEvent::MouseButtonRelease, at);
            released = true;
        }
        QTRY_VERIFY(released);
        switch (command) {
            case CommandQuit:
                QTRY_VERIFY(w.HasEnded());
                break;
            case CommandNext:
                // The transition ends at once, without the rest of its steps.
                QTRY_COMPARE(core.Phase, 1);
                QCOMPARE(album.slides->CurrentIndex, 1);
                QVERIFY(!core.Interrupted);
                QVERIFY(waitsAfterRelease <= 2);
                break;
            case CommandPlayPause:
                QTRY_VERIFY(core.Paused);
                QVERIFY(core.Phase == 2 || core.Phase == 3);
                QVERIFY(!core.TimerOn);
                // Space is no second click of the button: the keyboard stayed with the show.
                QTest::keyClick(&w, Qt::Key_Space);
                QVERIFY(!w.HasEnded());
                QVERIFY(core.Paused);
                break;
        }
        // Never a click the control made of its own on top of the pump's.
        QCoreApplication::processEvents();
        QCOMPARE(commands, 0);
        QVERIFY(!button->isDown() || w.HasEnded());
    }
};

QTEST_MAIN(BarClicksTest)
#include "bar_clicks_test.moc"
