// Where the settings file and the skin pictures are looked for.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "program_paths.h"

namespace {
void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class ProgramPathsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir;
    QString program, config;
    // Tests run as root, for whom permissions stop no write: the test decides.
    bool programWritable = true;
    std::function<bool(const QString&)> writable = [this](const QString& path) {
        return programWritable || !path.startsWith(program);
    };

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        program = dir->path() + "/lib/brisu/";
        config = dir->path() + "/home/.config/brisu";
        QVERIFY(QDir().mkpath(program));
        programWritable = true;
    }

    void writableProgramFolderKeepsTheSettings() {
        QCOMPARE(SettingsFilePath(program, writable, config), program + "Brisu.ini");
        Write(program + "Brisu.ini", "[Mode]\nPlaySpeed=2\n");
        QCOMPARE(SettingsFilePath(program, writable, config), program + "Brisu.ini");
        QVERIFY(!QDir(config).exists());
        // Without the trailing slash the same.
        QCOMPARE(SettingsFilePath(dir->path() + "/lib/brisu", writable, config), program + "Brisu.ini");
    }

    // An installed program: the user's own copy, made once from the program's file.
    void readOnlyProgramFolderUsesTheConfigFolder() {
        Write(program + "Brisu.ini", "[Mode]\nPlaySpeed=2\n");
        programWritable = false;
        const QString own = config + "/Brisu.ini";
        QCOMPARE(SettingsFilePath(program, writable, config), own);
        QCOMPARE(Read(own), QByteArray("[Mode]\nPlaySpeed=2\n"));
        QVERIFY(QFileInfo(own).permissions() & QFile::WriteOwner);
        // The user's changes stay; the program's file is not copied again.
        Write(own, "[Mode]\nPlaySpeed=0\n");
        QCOMPARE(SettingsFilePath(program, writable, config), own);
        QCOMPARE(Read(own), QByteArray("[Mode]\nPlaySpeed=0\n"));
    }

    // A FIFO by the program's settings file name is not copied (nor waited for).
    void readOnlyProgramFolderWithAFifo() {
        QVERIFY(mkfifo(QFile::encodeName(program + "Brisu.ini").constData(), 0644) == 0);
        programWritable = false;
        alarm(20);  // a copy that waited would end the test here
        QCOMPARE(SettingsFilePath(program, writable, config), config + "/Brisu.ini");
        alarm(0);
        QVERIFY(!QFileInfo::exists(config + "/Brisu.ini"));
    }

    void readOnlyProgramFolderWithoutSettings() {
        programWritable = false;
        QCOMPARE(SettingsFilePath(program, writable, config), config + "/Brisu.ini");
        QVERIFY(QDir(config).exists());  // ready for the first write
        QVERIFY(!QFileInfo::exists(config + "/Brisu.ini"));
    }

    // The real test of writability: a program folder that cannot be written as it is not a
    // folder at all.
    void realWritabilityTest() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path() + "/xdg"));
        Write(dir->path() + "/plain", "");
        const QString notAFolder = dir->path() + "/plain/";
        const QString path = SettingsFilePath(notAFolder);
        QVERIFY(path.startsWith(dir->path() + "/xdg/"));
        QVERIFY(path.endsWith("/Brisu.ini"));
        QCOMPARE(SettingsFilePath(program), program + "Brisu.ini");
    }
};

QTEST_GUILESS_MAIN(ProgramPathsTest)
#include "program_paths_test.moc"
