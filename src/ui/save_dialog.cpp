/*
 * Asks which pictures to save and into what folder, and hands both back as a plain value. A folder
 * counts only after TakeData has passed the field's text through ValidateFolder. Radio clicks and
 * OK both take that path, while Browse merely rewrites the field. ExecSaveDialog runs the modal
 * loop and reads the result from the dialog after it.
 */
#include "save_dialog.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialog_templates.h"
#include "folder_rules.h"
#include "string_table.h"

SaveDialog::SaveDialog(QWidget* owner, MessageBoxHost& messages, QString folder, QString home)
    : ZDialogBase(SaveTemplate(), owner), Messages(messages), Home(std::move(home)), Accepted(folder) {
    control<QRadioButton>(IdSaveWhich)->setChecked(true);
    auto* field = control<QLineEdit>(IdSaveFolder);
    field->setText(folder);
    field->setFocus();
    connect(radioGroup(IdSaveWhich), &QButtonGroup::idClicked, this, [this] { TakeData(); });
    connect(control<QPushButton>(IdSaveBrowse), &QPushButton::clicked, this, &SaveDialog::Browse);
}

bool SaveDialog::All() const {
    return radioGroup(IdSaveWhich)->checkedId() == 1;
}

// On failure Accepted keeps its earlier value, and the text is selected so that typing replaces
// it.
bool SaveDialog::TakeData() {
    auto* field = control<QLineEdit>(IdSaveFolder);
    std::string folder = field->text().toStdString();
    if (!ValidateFolder(folder, Messages, Home.toStdString())) {
        field->setFocus();
        field->selectAll();
        return false;
    }
    Accepted = QString::fromStdString(folder);
    return true;
}

void SaveDialog::accept() {
    // Skipping the base call is what leaves the dialog open.
    if (TakeData()) ZDialogBase::accept();
}

void SaveDialog::Browse() {
    auto* field = control<QLineEdit>(IdSaveFolder);
    const QString typed = field->text().trimmed();
    // QDir does not expand "~", so a typed "~/foto" normally starts the chooser at Home, as does a
    // folder not created yet.
    const QString start = !typed.isEmpty() && QDir(typed).exists() ? typed : Home;
    QString chosen = QFileDialog::getExistingDirectory(this, QString::fromStdString(LoadString(113)), start,
                                                       QFileDialog::ShowDirsOnly);
    // Empty means the chooser was cancelled; the field stays as typed.
    if (chosen.isEmpty()) return;
    // The root folder already ends with its slash.
    if (!chosen.endsWith(QLatin1Char('/'))) chosen += QLatin1Char('/');
    field->setText(chosen);
}

ShowPlatform::SaveChoice ExecSaveDialog(QWidget* owner, MessageBoxHost& messages, const std::string& folder) {
    const QString home = QDir::homePath();
    SaveDialog dialog(owner, messages, folder.empty() ? home : QString::fromStdString(folder), home);
    ShowPlatform::SaveChoice choice;
    choice.Accepted = dialog.exec() == QDialog::Accepted;
    if (choice.Accepted) {
        choice.All = dialog.All();
        choice.Folder = dialog.Folder().toStdString();
    }
    return choice;
}
