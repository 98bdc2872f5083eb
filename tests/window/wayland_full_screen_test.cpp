// The show under a Wayland compositor: a headless weston with its desktop shell (whose
// panel lies across the top) and the pixman renderer. The show asks for the full-screen
// state and covers the whole output, panel and all, and its first slide lands on the
// pixels it has on X11: the picture centred in a client rectangle one pixel larger than
// the output each way, (0, 0, W + 2, H + 2).
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "picture_files.h"
#include "picture_prep.h"
#include "transition.h"
#include "window/window_fixture.h"

namespace {
constexpr int kWidth = 1280, kHeight = 720;
const QRgb kBackground = qRgb(10, 20, 200);
const QRgb kPicture = qRgb(200, 40, 30);

bool WaitForFile(const QString& path, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(path) && clock.elapsed() < ms) QTest::qWait(20);
    return QFileInfo::exists(path);
}
}  // namespace

class WaylandFullScreenTest : public QObject {
    Q_OBJECT

private slots:
    void theFirstSlideFillsTheOutputWhereItIsOnX11() {
        const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        const QString shooter = QStandardPaths::findExecutable(QStringLiteral("weston-screenshooter"));
        if (weston.isEmpty() || shooter.isEmpty()) QSKIP("no weston (scripts/setup installs it)");
        QTemporaryDir dir, runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = QStringLiteral("brisu-test-%1").arg(QCoreApplication::applicationPid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.remove("DISPLAY");
        QProcess compositor;
        compositor.setProcessEnvironment(env);
        compositor.setProcessChannelMode(QProcess::MergedChannels);
        compositor.start(weston, {"--backend=headless-backend.so", "--use-pixman", QStringLiteral("--width=%1").arg(kWidth),
                                  QStringLiteral("--height=%1").arg(kHeight), "--socket=" + socket, "--debug",
                                  "--idle-time=0"});
        QVERIFY(compositor.waitForStarted(5000));
        QVERIFY2(WaitForFile(runtime.path() + "/" + socket, 10000), qPrintable(QString::fromLocal8Bit(compositor.readAll())));
        QTest::qWait(500);  // the desktop shell and its panel come up
        env.insert("WAYLAND_DISPLAY", socket);

        // The program in a folder of its own: one flat slide, shown at once, no captions.
        const std::string program = dir.path().toStdString() + "/";
        QVERIFY(QFile::copy(QString::fromStdString(ExecutableFolder() + "brisu"), QString::fromStdString(program + "brisu")));
        const QDir built(QString::fromStdString(ExecutableFolder()));
        for (const QString& plugin : built.entryList({"wbq*.so", "brisusound.so"}, QDir::Files))
            QVERIFY(QFile::link(built.filePath(plugin), QString::fromStdString(program) + plugin));
        std::ofstream(program + "Brisu.ini")
            << "[Mode]\nPlaySpeed=3\nViewSize=1\nShowControlBar=0\n[Show Text]\nWannaShowTitle=0\nWannaShowDate=0\n"
               "WannaShowMemo=0\n[Background]\nBGColorR=10\nBGColorG=20\nBGColorB=200\nSoundPath=\n"
               "[Effect]\nInEffect=0\nOutEffect=0\n";
        ZIsm slide;
        QVERIFY(slide.Create(1, 400, 300, 0, nullptr, 0, 0, kStoreAny));
        slide.Fill(0x001E28C8, 0);  // 0x00BBGGRR of kPicture
        QVERIFY(SaveBmp(slide, program + "p.bmp"));
        std::ofstream(program + "Brisu.lst") << "!" << program << "p.bmp\n";

        QProcess brisu;
        QProcessEnvironment showEnv = env;
        showEnv.insert("QT_QPA_PLATFORM", "wayland");
        showEnv.insert("SDL_AUDIODRIVER", "dummy");
        brisu.setProcessEnvironment(showEnv);
        brisu.setProcessChannelMode(QProcess::ForwardedChannels);
        brisu.start(QString::fromStdString(program + "brisu"), {});
        QVERIFY(brisu.waitForStarted(5000));
        QVERIFY(!brisu.waitForFinished(1000));

        // Where the picture goes: its view size, framed, centred in (0, 0, W + 2, H + 2).
        const ZSize size = ScaleTarget(1, kHeight, {400, 300}, {400, 300});
        const ZRect at = CentreRect(size.Width, size.Height, ZRect{0, 0, kWidth + 2, kHeight + 2});
        const QRect picture(at.left, at.top, size.Width, size.Height);
        const QRect frameInside = picture.adjusted(2, 2, -2, -2);
        const QRect showBarButton(0, kHeight - 40, 40, 40);  // the small button that brings the bar back

        // Screenshots until the first slide is on the screen: on a busy machine the program
        // may take some seconds to start. The last one is judged.
        int wrong = -1;
        QPoint first(-1, -1);
        QSize shotSize;
        QElapsedTimer clock;
        clock.start();
        while (wrong != 0 && clock.elapsed() < 30000) {
            for (const QString& old : QDir(dir.path()).entryList({"wayland-screenshot*.png"}, QDir::Files))
                QFile::remove(dir.path() + "/" + old);
            QProcess shot;
            shot.setProcessEnvironment(env);
            shot.setWorkingDirectory(dir.path());
            shot.start(shooter, {});
            QVERIFY(shot.waitForFinished(10000));
            const QStringList shots = QDir(dir.path()).entryList({"wayland-screenshot*.png"}, QDir::Files);
            QCOMPARE(shots.size(), 1);
            const QImage screen = QImage(dir.path() + "/" + shots[0]).convertToFormat(QImage::Format_RGB32);
            shotSize = screen.size();
            if (shotSize != QSize(kWidth, kHeight)) break;
            wrong = 0;
            first = QPoint(-1, -1);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    if (showBarButton.contains(x, y)) continue;
                    const QRgb want =
                        frameInside.contains(x, y) ? kPicture : picture.contains(x, y) ? qRgb(255, 255, 255) : kBackground;
                    if ((screen.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF) && wrong++ == 0) first = QPoint(x, y);
                }
            }
            if (wrong != 0) QTest::qWait(250);
        }

        ::kill(pid_t(brisu.processId()), SIGTERM);
        QVERIFY(brisu.waitForFinished(5000));
        QCOMPARE(brisu.exitCode(), 0);
        compositor.terminate();
        compositor.waitForFinished(5000);

        QCOMPARE(shotSize, QSize(kWidth, kHeight));
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels differ, the first at %2,%3 (the picture at %4,%5)")
                                            .arg(wrong).arg(first.x()).arg(first.y()).arg(at.left).arg(at.top)));
    }
};

QTEST_MAIN(WaylandFullScreenTest)
#include "wayland_full_screen_test.moc"
