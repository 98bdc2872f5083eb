// The input taken between two effect steps. While the show waits for its next frame, an
// application event filter takes the key presses and the left-button presses and releases
// aimed at the show window or its children (the control bar) for the show to handle in
// that order, and holds back every other input event aimed there (mouse moves, other
// buttons, the wheel, key releases) until the outermost effect loop has returned, so that
// a right click never runs nested inside an effect.
//
// A click on a bar control is a press and, 50-150 ms later on a real display, a release.
// When the pump takes the press, the control never sees it, so it could not make a click
// of the release; the pump keeps the click itself: the release runs the command whether
// it comes in the same wait, a later one, or after the effect loop has returned.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "show_platform.h"

class QKeyEvent;
class QWidget;

class QWheelEvent;

// The show's code for a key; 0 for keys the show gives no meaning.
int ShowKeyOf(const QKeyEvent& event);

// The mouse wheel as keys: whole notches (120 eighths of a degree, added up across the
// small steps a touchpad sends, in `accumulated`) turn into KeyWheelDown (towards the
// user) or KeyWheelUp, one per notch; nothing for a part of a notch or a sideways turn.
std::vector<int> WheelKeysOf(const QWheelEvent& event, int& accumulated);

// Where a left-button event went: the show window, the bar's background, or a control
// that carries the dynamic property "brisuCommand" (and is enabled).
PendingInput::Where TargetOf(const QWidget* showWindow, const QWidget* receiver, int* command);

class InputPump : public QObject {
public:
    explicit InputPump(QWidget* showWindow);
    ~InputPump() override;

    // Between Begin and End (they nest) input for the show window is taken or held.
    void BeginWait() { ++Waiting; }
    void EndWait() { --Waiting; }
    bool IsWaiting() const { return Waiting > 0; }

    // The key presses taken, then the left-button events, each in arrival order.
    std::vector<PendingInput> Take();
    // Input that comes from elsewhere than the window system (remote control), taken with
    // the keys.
    void Inject(const PendingInput& input) { Keys.push_back(input); }
    // Posts the held events again to their receivers, in arrival order.
    void ReleaseHeld();
    int HeldCount() const { return int(Held.size()); }
    // Called with the command when the release of a bar control whose press the pump
    // took arrives outside a wait, over the control: the click is complete.
    void SetLateClick(std::function<void(int command)> click) { LateClick = std::move(click); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ForShowWindow(const QObject* receiver) const;
    // A left-button release outside a wait: completes a click whose press was taken.
    bool TakeLateRelease(QObject* watched, QEvent* event);

    QWidget* ShowWindow;
    int Waiting = 0;
    std::vector<PendingInput> Keys, Buttons;
    int WheelTurn = 0;  // eighths of a degree not yet a whole notch
    struct HeldEvent {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event;
    };
    std::vector<HeldEvent> Held;
    // The bar control whose press was taken and whose release has not come yet.
    QPointer<QWidget> PressedControl;
    std::function<void(int)> LateClick;
};
