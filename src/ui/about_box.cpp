#include "about_box.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLabel>

#include "dialog_templates.h"

namespace {
QIcon ProgramIcon() {
    const QString resource = QStringLiteral(":/brisu.png");
    if (QFile::exists(resource)) return QIcon(resource);
    return QApplication::windowIcon();
}
}  // namespace

AboutBox::AboutBox(QWidget* parent) : ZDialogBase(AboutTemplate(), parent) {
    auto* text = control<QLabel>(IdAboutText);
    text->setText(text->text() + QString::fromLatin1(kProgramVersion));
    if (auto* icon = control<QLabel>(-1)) icon->setPixmap(ProgramIcon().pixmap(QSize(32, 32)));
}
