// Stand-ins for the start-up services that are being built alongside: the instance guard,
// the settings-file and skin-folder rules and the SDL sound player. Replaced by the real
// ones when they arrive.
#pragma once

#include <QFileInfo>
#include <QObject>
#include <QString>

class InstanceGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void Acquire(int waitMs = 5000) { (void)waitMs; }
signals:
    void EndRequested();
};

inline QString SettingsFilePath(const QString& programFolder) { return programFolder + QStringLiteral("Brisu.ini"); }
inline QString SkinFolder(const QString& programFolder) {
    return QFileInfo::exists(programFolder + QStringLiteral("DLG_P1.jpg")) ? programFolder
                                                                           : programFolder + QStringLiteral("Resource/");
}
