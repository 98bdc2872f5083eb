// The program in a child process ends on SIGTERM, SIGINT and SIGHUP as on Escape: within
// a second, with status 0 and the bar's visibility written; the settings sheet started
// alone closes as cancelled. The show plays a sound, so SDL's audio is running.
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "picture_files.h"
#include "window/window_fixture.h"

namespace {
// One second of quiet 16-bit mono sound.
void WriteWav(const std::string& path) {
    const uint32_t rate = 22050, bytes = rate * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(bytes);
    const std::string quiet(bytes, '\0');
    out.write(quiet.data(), std::streamsize(quiet.size()));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class EndSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void aSignalEndsTheShowAsEscapeDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("settingsAlone");
        for (const auto& [name, number] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, show").arg(name))) << number << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, /c").arg(name))) << number << true;
        }
    }

    void aSignalEndsTheShowAsEscapeDoes() {
        QFETCH(int, signal);
        QFETCH(bool, settingsAlone);
        // The program in a folder of its own, with its own settings file and album.
        QTemporaryDir dir, runtime;
        const std::string program = dir.path().toStdString() + "/";
        QVERIFY(QFile::copy(QString::fromStdString(ExecutableFolder() + "brisu"), QString::fromStdString(program + "brisu")));
        const QDir built(QString::fromStdString(ExecutableFolder()));
        for (const QString& plugin : built.entryList({"wbq*.so", "brisusound.so"}, QDir::Files))
            QVERIFY(QFile::link(built.filePath(plugin), QString::fromStdString(program) + plugin));
        WriteWav(program + "tune.wav");
        // Slow wipes by hand, the sound looping: the signal may come in an effect or between.
        const std::string ini = "[Mode]\nPlaySpeed=2\n[Effect]\nEffectSpeed=0\nInEffect=3\nOutEffect=3\n"
                                "[Background]\nSoundPath=" + program + "tune.wav\nWannaRepeatSound=1\n";
        std::ofstream(program + "Brisu.ini") << ini;
        std::ofstream list(program + "Brisu.lst");
        for (int i = 0; i < 3; ++i) {
            const std::string picture = program + "p" + std::to_string(i) + ".bmp";
            QVERIFY(MakePatternBmp(picture, 320, 240, i));
            list << "!" << picture << "\n";
        }
        list.close();

        QProcess brisu;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("SDL_AUDIODRIVER", "dummy");
        brisu.setProcessEnvironment(env);
        brisu.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        brisu.start(QString::fromStdString(program + "brisu"), settingsAlone ? QStringList{"/c"} : QStringList{});
        QVERIFY(brisu.waitForStarted(5000));
        // Up and running: the first picture has entered and the sound plays (or the sheet is up).
        QVERIFY(!brisu.waitForFinished(1500));
        if (!settingsAlone) {
            // Read to its end: the file says it is empty, and comes a page at a time.
            std::ifstream maps("/proc/" + std::to_string(brisu.processId()) + "/maps");
            std::stringstream mapped;
            mapped << maps.rdbuf();
            QVERIFY(mapped.str().find("libSDL2_mixer") != std::string::npos);
        }
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(pid_t(brisu.processId()), signal), 0);
        QVERIFY2(brisu.waitForFinished(5000), "the program went on");
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(brisu.exitStatus(), QProcess::NormalExit);
        QCOMPARE(brisu.exitCode(), 0);
        const QByteArray stored = ReadAll(QString::fromStdString(program + "Brisu.ini"));
        if (settingsAlone) QCOMPARE(stored, QByteArray::fromStdString(ini));  // cancelled: nothing written
        else QVERIFY(stored.contains("ShowControlBar=0"));
    }
};

QTEST_MAIN(EndSignalsTest)
#include "end_signals_test.moc"
