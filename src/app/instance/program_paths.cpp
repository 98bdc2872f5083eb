#include "program_paths.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr char kSettingsFile[] = "Brisu.ini";

QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

bool CanWrite(const QString& path) { return access(QFile::encodeName(path).constData(), W_OK) == 0; }
}  // namespace

QString SettingsFilePath(const QString& programFolder) {
    return SettingsFilePath(programFolder, CanWrite, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString SettingsFilePath(const QString& programFolder, const std::function<bool(const QString&)>& isWritable,
                         const QString& configFolder) {
    const QString folder = WithSlash(programFolder);
    const QString beside = folder + kSettingsFile;
    // An existing file must itself be writable; a new one needs the folder.
    if (QFileInfo::exists(beside) ? isWritable(beside) : isWritable(folder)) return beside;
    if (configFolder.isEmpty()) return beside;  // no home: read what there is
    const QString own = WithSlash(configFolder) + kSettingsFile;
    if (!QFileInfo::exists(own)) {
        QDir().mkpath(configFolder);
        // (Only a regular file is copied: a FIFO by that name would hold the start.)
        if (QFileInfo(beside).isFile() && QFile::copy(beside, own)) {
            // The installed copy may be read-only; the user's own must not be.
            QFile::setPermissions(own, QFile::permissions(own) | QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    return own;
}

