// The program in a child process ends on SIGTERM, SIGINT and SIGHUP as on Escape: at once,
// with status 0 and the bar's visibility written; the settings sheet started alone closes
// as cancelled. The show plays a sound, so SDL's audio is running.
#include <signal.h>
#include <time.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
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

// Far longer than a start takes on a loaded machine.
constexpr int kLongWaitMs = 30000;

// How much slower than its own CPU time a short spin of this thread runs now: the share of
// the cores that processes here (the program under test too) get on a loaded machine.
double Slowdown() {
    timespec cpu0{}, cpu1{};
    QElapsedTimer wall;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    wall.start();
    while (wall.nsecsElapsed() < 100'000'000) {
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double cpuNs = double(cpu1.tv_sec - cpu0.tv_sec) * 1e9 + double(cpu1.tv_nsec - cpu0.tv_nsec);
    return std::max(1.0, double(wall.nsecsElapsed()) / std::max(cpuNs, 1e6));
}

// A file under /proc, read to its end: it says it is empty, and comes a page at a time.
QByteArray ProcFile(qint64 pid, const char* name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return QByteArray::fromStdString(text.str());
}

// The process catches all three signals (its own handlers are in place).
bool CatchesEndSignals(qint64 pid) {
    for (const QByteArray& line : ProcFile(pid, "status").split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        const quint64 caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
        const quint64 wanted = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
        return (caught & wanted) == wanted;
    }
    return false;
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
        QVERIFY(brisu.waitForStarted(kLongWaitMs));
        // Up and running: the signals are its own, the sound plays (the first picture has
        // entered) or the sheet is up; waited for as they come, however loaded the machine.
        const qint64 pid = brisu.processId();
        const auto up = [&] {
            return CatchesEndSignals(pid) &&
                   (settingsAlone || ProcFile(pid, "maps").contains("libSDL2_mixer"));
        };
        QVERIFY(QTest::qWaitFor(up, kLongWaitMs));
        QVERIFY(!brisu.waitForFinished(1500));
        QVERIFY(up());
        const double before = Slowdown();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(pid_t(pid), signal), 0);
        QVERIFY2(brisu.waitForFinished(kLongWaitMs), "the program went on");
        const qint64 endMs = clock.elapsed();
        // Within a second on a machine of its own, proportionally more when the cores are shared.
        const double slowdown = std::max(before, Slowdown());
        QVERIFY2(double(endMs) < 1000 * slowdown,
                 qPrintable(QStringLiteral("%1 ms to end, the machine %2 times slower").arg(endMs).arg(slowdown)));
        QCOMPARE(brisu.exitStatus(), QProcess::NormalExit);
        QCOMPARE(brisu.exitCode(), 0);
        const QByteArray stored = ReadAll(QString::fromStdString(program + "Brisu.ini"));
        if (settingsAlone) QCOMPARE(stored, QByteArray::fromStdString(ini));  // cancelled: nothing written
        else QVERIFY(stored.contains("ShowControlBar=0"));
    }
};

QTEST_MAIN(EndSignalsTest)
#include "end_signals_test.moc"
