// The open-file dialog of the background page, which for the sounds can also take a folder
// (a folder of music): a button "Usa questa cartella" takes the folder shown, or the
// folder selected in it.
#pragma once

#include <QString>
#include <optional>
#include <string>

class QWidget;

std::optional<std::string> ChooseFileOrFolder(QWidget* parent, const QString& folder, const QString& pattern,
                                              const QString& filter, bool foldersToo);
