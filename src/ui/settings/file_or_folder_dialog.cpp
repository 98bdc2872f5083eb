/*
 * Runs a modal open dialog and returns a file, a folder or nothing. The folder button stores its
 * choice in chosenFolder and closes the dialog itself, so that value is looked at before the
 * selected files.
 */
#include "file_or_folder_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include "string_table.h"

constexpr int kUseThisFolder = 2450;

std::optional<std::string> ChooseFileOrFolder(QWidget* parent, const QString& folder, const QString& pattern,
                                              const QString& filter, bool foldersToo) {
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    std::optional<std::string> chosenFolder;
    if (foldersToo) {
        // The platform's own dialog cannot take a button of ours.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Without a button box the dialog still works, for files only.
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
            QPushButton* useFolder =
                buttons->addButton(QString::fromStdString(LoadString(kUseThisFolder)), QDialogButtonBox::ActionRole);
            QObject::connect(useFolder, &QPushButton::clicked, &dialog, [&dialog, &chosenFolder] {
                QString path = dialog.directory().absolutePath();
                const QStringList selected = dialog.selectedFiles();
                // A folder selected in the view wins over the folder shown; a selected file is
                // passed over in favour of the folder shown.
                if (!selected.isEmpty() && QFileInfo(selected.first()).isDir()) path = selected.first();
                chosenFolder = QFileInfo(path).absoluteFilePath().toStdString();
                // done is protected in QFileDialog but public in QDialog, hence the cast. An
                // ActionRole button closes nothing by itself.
                static_cast<QDialog&>(dialog).done(QDialog::Accepted);
            });
        }
    }
    dialog.selectFile(pattern);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    if (chosenFolder) return chosenFolder;
    if (dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}
