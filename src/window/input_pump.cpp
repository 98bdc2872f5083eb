#include "input_pump.h"

#include <cstdlib>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

int ShowKeyOf(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return: case Qt::Key_Enter: return KeyEnter;
        case Qt::Key_Space: return KeySpace;
        case Qt::Key_PageUp: return KeyPageUp;
        case Qt::Key_PageDown: return KeyPageDown;
        case Qt::Key_Escape: return KeyEscape;
        case Qt::Key_Right: return KeyRight;
        case Qt::Key_Down: return KeyDown;
        case Qt::Key_Left: return KeyLeft;
        case Qt::Key_Up: return KeyUp;
        case Qt::Key_Home: return KeyHome;
        case Qt::Key_End: return KeyEnd;
        case Qt::Key_P: return KeyP;
        // '+' is shifted '=' on many layouts: the key itself counts.
        case Qt::Key_Plus: case Qt::Key_Equal: return KeyPlus;
        case Qt::Key_Minus: return KeyMinus;
        case Qt::Key_MediaNext: return KeyMediaNext;
        case Qt::Key_MediaPrevious: return KeyMediaPrevious;
        case Qt::Key_MediaStop: return KeyMediaStop;
        // Keyboards send "play" or "pause" from the one play/pause key.
        case Qt::Key_MediaPlay: case Qt::Key_MediaPause: case Qt::Key_MediaTogglePlayPause: return KeyMediaPlayPause;
        default: return 0;
    }
}

std::vector<int> WheelKeysOf(const QWheelEvent& event, int& accumulated) {
    constexpr int kNotch = 120;
    const QPoint delta = event.angleDelta();
    if (delta.y() == 0 || std::abs(delta.x()) > std::abs(delta.y())) return {};
    // A turn the other way starts a new notch.
    if ((accumulated > 0 && delta.y() < 0) || (accumulated < 0 && delta.y() > 0)) accumulated = 0;
    accumulated += delta.y();
    std::vector<int> keys;
    for (; accumulated >= kNotch; accumulated -= kNotch) keys.push_back(KeyWheelUp);
    for (; accumulated <= -kNotch; accumulated += kNotch) keys.push_back(KeyWheelDown);
    return keys;
}

PendingInput::Where TargetOf(const QWidget* showWindow, const QWidget* receiver, int* command) {
    if (receiver == showWindow) return PendingInput::ShowWindow;
    for (const QWidget* w = receiver; w && w != showWindow; w = w->parentWidget()) {
        const QVariant id = w->property("brisuCommand");
        if (id.isValid()) {
            // A disabled control takes no clicks: the click lands on the bar.
            if (!w->isEnabled()) return PendingInput::Bar;
            if (command) *command = id.toInt();
            return PendingInput::BarControl;
        }
    }
    return PendingInput::Bar;
}

InputPump::InputPump(QWidget* showWindow) : ShowWindow(showWindow) { QCoreApplication::instance()->installEventFilter(this); }

InputPump::~InputPump() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool InputPump::ForShowWindow(const QObject* receiver) const {
    if (!receiver->isWidgetType()) return false;  // the window system's own objects pass it on
    const QWidget* w = static_cast<const QWidget*>(receiver);
    return w == ShowWindow || ShowWindow->isAncestorOf(w);
}

namespace {
// The button shows itself pressed while the pump holds its click (it saw no press).
void ShowDown(QObject* control, bool down) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setDown(down);
}

// A release over the control completes its click; one elsewhere cancels it, as a button
// does. (The window system sends the release to the control that had the press.)
bool ReleasedOver(const QWidget* control, const QMouseEvent& release) {
    return control->rect().contains(release.position().toPoint());
}
}  // namespace

bool InputPump::TakeLateRelease(QObject* watched, QEvent* event) {
    if (!PressedControl || !event->isInputEvent() || !ForShowWindow(watched)) return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    QPointer<QWidget> control = PressedControl;
    PressedControl = nullptr;
    ShowDown(control, false);
    // A new press means the release was lost: it goes its ordinary way.
    if (type != QEvent::MouseButtonRelease || watched != control.data()) return false;
    int command = 0;
    if (ReleasedOver(control, *static_cast<QMouseEvent*>(event)) &&
        TargetOf(ShowWindow, control, &command) == PendingInput::BarControl && LateClick)
        LateClick(command);
    return true;
}

bool InputPump::eventFilter(QObject* watched, QEvent* event) {
    if (Waiting == 0) return TakeLateRelease(watched, event);
    if (!event->isInputEvent() || !ForShowWindow(watched)) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::Enter || type == QEvent::Leave ||
        type == QEvent::HoverEnter || type == QEvent::HoverLeave || type == QEvent::HoverMove)
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::KeyPress) {
        PendingInput input;
        input.Type = PendingInput::KeyDown;
        input.Key = ShowKeyOf(*static_cast<QKeyEvent*>(event));
        Keys.push_back(input);
        return true;
    }
    // The wheel goes through the album as keys do, between effect steps too.
    if (type == QEvent::Wheel) {
        for (int key : WheelKeysOf(*static_cast<QWheelEvent*>(event), WheelTurn)) {
            PendingInput input;
            input.Type = PendingInput::KeyDown;
            input.Key = key;
            Keys.push_back(input);
        }
        return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            PendingInput input;
            input.Type = type == QEvent::MouseButtonRelease ? PendingInput::LeftButtonUp : PendingInput::LeftButtonDown;
            input.Target = TargetOf(ShowWindow, widget, &input.BarCommand);
            if (input.Type == PendingInput::LeftButtonDown) {
                PressedControl = input.Target == PendingInput::BarControl ? const_cast<QWidget*>(widget) : nullptr;
                ShowDown(PressedControl, true);
            } else {
                // Whether the pump or the control had the press, the click ends here.
                if (PressedControl) ShowDown(PressedControl, false);
                ShowDown(const_cast<QWidget*>(widget), false);
                PressedControl = nullptr;
                if (input.Target == PendingInput::BarControl && !ReleasedOver(widget, *mouse))
                    input.Target = PendingInput::Bar;
            }
            Buttons.push_back(input);
            return true;
        }
    }
    // Only the latest position matters for a mouse move that waits.
    if (type == QEvent::MouseMove) {
        for (auto it = Held.begin(); it != Held.end(); ++it) {
            if (it->Receiver == watched && it->Event->type() == QEvent::MouseMove) {
                Held.erase(it);
                break;
            }
        }
    }
    Held.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

std::vector<PendingInput> InputPump::Take() {
    std::vector<PendingInput> taken = std::move(Keys);
    taken.insert(taken.end(), Buttons.begin(), Buttons.end());
    Keys.clear();
    Buttons.clear();
    return taken;
}

void InputPump::ReleaseHeld() {
    std::vector<HeldEvent> held = std::move(Held);
    Held.clear();
    for (HeldEvent& h : held)
        if (h.Receiver) QCoreApplication::postEvent(h.Receiver, h.Event.release());
}
