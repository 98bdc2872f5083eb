// The show's message boxes: QMessageBox titled as asked, with the icon named and the
// standard buttons (in Italian once the program has loaded Qt's Italian translations).
#pragma once

#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "message_box.h"

class QtMessageBoxHost : public MessageBoxHost {
public:
    explicit QtMessageBoxHost(QWidget* owner = nullptr) : Owner(owner) {}
    void SetOwner(QWidget* owner) { Owner = owner; }
    // Where a box goes while its owner is not on the screen (before the show window shows):
    // centred on this screen; the system's choice when none is set.
    void SetScreen(QScreen* screen) { Screen = screen; }

    // A box closed without a button (closed as cancelled by the program) answers No for a
    // question and OK for a notice.
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                              MessageIcon icon) override;

private:
    QPointer<QWidget> Owner;
    QPointer<QScreen> Screen;
};
