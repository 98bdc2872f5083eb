// The clip and sound lists of the background page: what the drop-down list shows for a
// file list and the current path, and the open-file dialog's filters.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QComboBox;

struct FileListEntries {
    QStringList Labels;  // the none entry, the files' names, maybe the extra entry, "Altri..."
    int Selection = 0;
    bool Extra = false;  // the current path is listed as an extra entry before the last
};

// Entry 0 is the none text; entry i + 1 is files[i]'s name, selected when it equals the
// current path's name without regard to case (the last equal one wins); a current path
// that matches none and whose file exists gets an entry of its own; the other text ends
// the list. The current path itself is never changed here.
FileListEntries MakeFileListEntries(const std::vector<std::string>& files, const std::string& currentPath,
                                    int noneTextId, int otherTextId);
// Fills and selects the list control, signals blocked.
void FillFileList(QComboBox* list, const std::vector<std::string>& files, const std::string& currentPath,
                  int noneTextId, int otherTextId);

// "Name|*.a;*.b|Name|*.a||" (the string table's form) as Qt's "Name (*.a *.b);;Name (*.a)".
// A name that ends with its own parenthesised patterns gets them in Qt's form.
QString QtFileFilter(const std::string& filterList);
