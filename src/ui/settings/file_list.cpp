/*
 * Works out the rows of a clip or sound list and turns the string table's filter text into Qt's
 * form. MakeFileListEntries computes labels and selection, and FillFileList puts them into the
 * control. Row positions carry the meaning, so a caller can get from a row to its path without
 * reading the label.
 */
#include "file_list.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "background_lists.h"
#include "string_table.h"

FileListEntries MakeFileListEntries(const std::vector<std::string>& files, const std::string& currentPath,
                                    int noneTextId, int otherTextId) {
    FileListEntries entries;
    entries.Labels << QString::fromStdString(LoadString(noneTextId));
    // A folder (of music) shows with a '/' after its name.
    auto label = [](const std::string& path) {
        const QString name = QString::fromStdString(FileNamePart(path));
        return FolderExists(path) ? name + QLatin1Char('/') : name;
    };
    const QString current = label(currentPath);
    for (size_t i = 0; i < files.size(); ++i) {
        const QString name = label(files[i]);
        entries.Labels << name;
        // Only names are compared, so a current path in another folder selects the row of a file
        // with the same name. An empty current path has an empty label and matches nothing.
        if (!current.isEmpty() && name.compare(current, Qt::CaseInsensitive) == 0) entries.Selection = int(i) + 1;
    }
    if (entries.Selection == 0 && !currentPath.empty() && SoundExists(currentPath)) {
        entries.Labels << current;
        // With three files the extra entry is row 4 and the closing one row 5.
        entries.Selection = int(files.size()) + 1;
        entries.Extra = true;
    }
    entries.Labels << QString::fromStdString(LoadString(otherTextId));
    return entries;
}

void FillFileList(QComboBox* list, const std::vector<std::string>& files, const std::string& currentPath,
                  int noneTextId, int otherTextId) {
    const FileListEntries entries = MakeFileListEntries(files, currentPath, noneTextId, otherTextId);
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(entries.Labels);
    list->setCurrentIndex(entries.Selection);
}

QString QtFileFilter(const std::string& filterList) {
    const QStringList parts = QString::fromStdString(filterList).split(QLatin1Char('|'));
    QStringList filters;
    // "Foto|*.bmp;*.jpg||" splits into a name, its patterns and two empty parts, and gives "Foto
    // (*.bmp *.jpg)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        if (name.isEmpty()) break;  // the closing "||"
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) pattern = pattern.trimmed();
        // Patterns already in the name are cut off so that they do not appear twice.
        if (name.endsWith(QLatin1Char(')')) && name.contains(QLatin1Char('(')))
            name = name.left(name.lastIndexOf(QLatin1Char('('))).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}
