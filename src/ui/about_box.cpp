/*
 * Fills the template's dialog: the version is appended to the text label's own words, and the icon
 * goes into the label with id -1, if there is one.
 */
#include "about_box.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QStyle>

#include "dialog_templates.h"

namespace {
// Falls back from the built-in resource to the application's window icon, then to the style's
// information icon.
QIcon ProgramIcon() {
    const QString resource = QStringLiteral(":/brisu.png");
    if (QFile::exists(resource)) return QIcon(resource);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    return icon;
}
}  // namespace

AboutBox::AboutBox(QWidget* parent) : ZDialogBase(AboutTemplate(), parent) {
    auto* text = control<QLabel>(IdAboutText);
    text->setText(text->text() + QString::fromLatin1(kProgramVersion));
    if (auto* icon = control<QLabel>(-1)) icon->setPixmap(ProgramIcon().pixmap(QSize(32, 32)));
}

void ExecAboutBox(QWidget* owner) {
    AboutBox box(owner);
    box.exec();
}
