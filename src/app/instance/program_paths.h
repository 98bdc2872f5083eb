// Where the program's files live when the program folder may be an installed one.
#pragma once

#include <QString>
#include <functional>

// "Brisu.ini" in the program folder (which ends in '/') when it can be written there;
// otherwise in the user's configuration folder (QStandardPaths::AppConfigLocation),
// starting on first use from a copy of the program folder's file when there is one. An
// installed program folder is read-only, and settings written there would be lost.
QString SettingsFilePath(const QString& programFolder);
// The same with the writability test and the configuration folder given.
QString SettingsFilePath(const QString& programFolder, const std::function<bool(const QString& path)>& isWritable,
                         const QString& configFolder);

