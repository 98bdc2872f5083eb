// Remote control of a whole running show on a private session bus: the program's name
// appears, Next moves the show and the metadata follows (also in the middle of a
// transition, taken between effect steps), PlayPause toggles, playerctl drives it where it
// is installed, and Stop ends the program with ShowControlBar written.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <optional>
#include <sstream>

#include "mpris_service.h"
#include "picture_files.h"
#include "program_fonts.h"
#include "show_app.h"
#include "window/window_fixture.h"

namespace {
const QString kName = QString::fromLatin1(MprisService::kServiceName);
const QString kPath = QString::fromLatin1(MprisService::kObjectPath);
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const char* const kTitles[] = {"Alba", "Mezzogiorno", "Tramonto", "Notte"};
}  // namespace

class RemoteShowTest : public QObject {
    Q_OBJECT

    QProcess bus;
    QString address;
    QTemporaryDir dir, runtime;
    std::string program;

    QDBusConnection Client() { return QDBusConnection::connectToBus(address, QStringLiteral("client")); }

    QDBusPendingCall Send(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(kName, kPath, interface, method);
        message.setArguments(arguments);
        return Client().asyncCall(message, 5000);
    }
    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        QDBusPendingCall pending = Send(interface, method, arguments);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 5000)) return {};
        return pending.reply();
    }
    QVariant Get(const QString& property) {
        const QDBusMessage reply = Call(kProperties, QStringLiteral("Get"), {kPlayer, property});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QString Title() {
        const QVariant value = Get(QStringLiteral("Metadata"));
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>()).value(QStringLiteral("xesam:title")).toString();
    }
    // playerctl, run while the show (in this process) answers it.
    QString Playerctl(const QStringList& arguments) {
        QProcess p;
        p.start(QStringLiteral("playerctl"), QStringList{"-p", "brisu"} + arguments);
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000)) {
            p.kill();
            p.waitForFinished();
            return QStringLiteral("(no answer)");
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase() {
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) QSKIP("no dbus-daemon to make a session bus");
        address = QString::fromLocal8Bit(bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
        SetProgramFontSubstitutes();

        program = dir.path().toStdString() + "/program/";
        QVERIFY(QDir().mkpath(QString::fromStdString(program)));
        QVERIFY(QFile::link(QString::fromStdString(ExecutableFolder() + "wbqbmp32.so"),
                            QString::fromStdString(program + "wbqbmp32.so")));
        // A timed show whose timer never comes in the test's time, without effects (but
        // with 50 steps to an effect, for the one the test turns on).
        std::ofstream(program + "Brisu.ini") << "[Mode]\nPlaySpeed=0\nIntervalSeconds=3600\n[Repeat]\nRepeatMode=0\n"
                                                "[Background]\nSoundPath=\n"
                                                "[Effect]\nEffectSpeed=0\nInEffect=0\nOutEffect=0\n";
        std::ofstream list(program + "Brisu.lst");
        for (int i = 0; i < 4; ++i) {
            const std::string picture = program + "p" + std::to_string(i) + ".bmp";
            QVERIFY(MakePatternBmp(picture, 160, 120, i));
            list << "!" << picture << "\n@" << kTitles[i] << "\n";
        }
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        bus.kill();
        bus.waitForFinished();
    }

    void aShowDrivenFromTheBus() {
        CShowApp app({}, program);
        QSignalSpy finished(&app, &CShowApp::Finished);
        QVERIFY(app.Start());
        ShowCore& core = app.Window()->Core();

        // The name is the running show's.
        QTRY_VERIFY(Client().interface()->isServiceRegistered(kName).value());
        QCOMPARE(Client().interface()->serviceOwner(kName).value(), QDBusConnection::sessionBus().baseService());
        QCOMPARE(Title(), QString::fromLatin1(kTitles[0]));
        QCOMPARE(Get("PlaybackStatus").toString(), QStringLiteral("Playing"));
        QCOMPARE(Get("CanGoPrevious").toBool(), false);

        // Next: the slide after it, and the metadata with it.
        QCOMPARE(Call(kPlayer, "Next").type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(core.ShownIndex(), 1);
        QTRY_COMPARE(core.Phase, 1);
        QCOMPARE(Title(), QString::fromLatin1(kTitles[1]));
        QCOMPARE(Get("CanGoPrevious").toBool(), true);

        // PlayPause pauses and plays again.
        Call(kPlayer, "PlayPause");
        QTRY_VERIFY(core.Paused);
        QCOMPARE(Get("PlaybackStatus").toString(), QStringLiteral("Paused"));
        Call(kPlayer, "PlayPause");
        QTRY_VERIFY(!core.Paused);
        QCOMPARE(Get("PlaybackStatus").toString(), QStringLiteral("Playing"));

        // A Next that arrives while the cross-fade to slide 3 runs is taken between its
        // steps: the fade is finished at once, and the show goes on to slide 4.
        core.Settings.InEffect = core.Settings.OutEffect = 2;
        int steps = 0;
        std::optional<QDBusPendingCall> second;
        auto hook = connect(app.Window(), &CShowWnd::Waiting, this, [&] {
            if (++steps == 5) second = Send(kPlayer, "Next");
        });
        Call(kPlayer, "Next");
        QTRY_COMPARE(core.ShownIndex(), 3);
        QTRY_COMPARE(core.Phase, 1);
        disconnect(hook);
        core.Settings.InEffect = core.Settings.OutEffect = 0;
        QVERIFY(second && second->isFinished());
        QVERIFY2(steps < 60, qPrintable(QString::number(steps)));  // two fades would take 200
        QCOMPARE(Title(), QString::fromLatin1(kTitles[3]));
        // The last slide of an album that stops: nothing after it.
        QCOMPARE(Get("CanGoNext").toBool(), false);

        if (!QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty()) {
            QCOMPARE(Playerctl({"metadata", "xesam:title"}), QString::fromLatin1(kTitles[3]));
            Playerctl({"previous"});
            QTRY_COMPARE(core.ShownIndex(), 2);
            QTRY_COMPARE(core.Phase, 1);
            QCOMPARE(Playerctl({"metadata", "xesam:title"}), QString::fromLatin1(kTitles[2]));
            QCOMPARE(Playerctl({"status"}), QStringLiteral("Playing"));
            Playerctl({"next"});
            QTRY_COMPARE(core.ShownIndex(), 3);
        } else {
            qInfo("playerctl is not installed: its part is left out");
        }

        // Stop ends the show as Escape does: the bar's visibility is written, the name goes.
        Call(kPlayer, "Stop");
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(app.Window()->HasEnded());
        std::ifstream in(program + "Brisu.ini");
        std::stringstream text;
        text << in.rdbuf();
        QVERIFY2(text.str().find("ShowControlBar=0") != std::string::npos, text.str().c_str());
        QTRY_VERIFY(!Client().interface()->isServiceRegistered(kName).value());
    }
};

QTEST_MAIN(RemoteShowTest)
#include "remote_show_test.moc"
