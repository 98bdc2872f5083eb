/*
 * Shows a modal message box and turns the clicked button into a MessageAnswer. ShowMessage picks
 * the owner first, since that decides who places the box: Qt over a visible owner, this code on
 * the set screen otherwise. It then blocks in exec() and reads the answer afterwards.
 */
#include "message_boxes.h"

#include <QMessageBox>

namespace {
QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The length is passed along, so a NUL inside the text does not cut it short.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
}  // namespace

MessageAnswer QtMessageBoxHost::ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                                            MessageIcon icon) {
    // A hidden owner would place the box where no one looks.
    QWidget* owner = Owner && Owner->isVisible() && !Owner->isMinimized() ? Owner.data() : nullptr;
    const bool question = buttons == MessageButtons::YesNo;
    QMessageBox box(IconOf(icon), FromUtf8(title), FromUtf8(text),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("BrisuMessageBox"));
    box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    if (!owner && Screen) {
        // Without an owner on the screen Qt centres the box on the pointer's screen.
        box.setScreen(Screen);
        // The size must be settled before centring: a 400 x 200 box on a 1920 x 1080 screen at (0,
        // 0) then goes to (760, 440).
        box.adjustSize();
        QRect r(QPoint(0, 0), box.size());
        r.moveCenter(Screen->geometry().center());
        box.move(r.topLeft());
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (!question) return MessageAnswer::Ok;
    // The null test must come before the lookup; standardButton() takes a non-const pointer, hence
    // the cast.
    return clicked && box.standardButton(const_cast<QAbstractButton*>(clicked)) == QMessageBox::Yes ? MessageAnswer::Yes
                                                                                                    : MessageAnswer::No;
}
