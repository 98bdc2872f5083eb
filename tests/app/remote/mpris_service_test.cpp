// The MPRIS service on a private session bus, over a stand-in show: the name and what the
// player says of itself, the player's properties and metadata for each state, the commands
// it hands to the show, the PropertiesChanged signals, the name taken over from an older
// owner, and no bus at all.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>

#include "mpris_metadata.h"
#include "mpris_service.h"

namespace {
// The bus name and the object path are taken from the service, while the interface names are
// spelled out as clients on the bus would use them. Property reads, writes and change signals all
// go through the standard Properties interface.
const QString kName = QString::fromLatin1(MprisService::kServiceName);
const QString kPath = QString::fromLatin1(MprisService::kObjectPath);
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
}  // namespace

// The show the service talks to. A test sets the state by assigning Now, and reads back what the
// service passed on from Commands and Raised. Raise has its own counter because it does not arrive
// as a RemoteCommand.
class FakeShow : public RemoteShow {
public:
    RemoteShowState Now;
    std::vector<RemoteCommand> Commands;
    int Raised = 0;
    RemoteShowState State() const override { return Now; }
    void Command(RemoteCommand command) override { Commands.push_back(command); }
    void Raise() override { ++Raised; }
};

// Keeps the PropertiesChanged signals in the order they arrive, so that a test can check both how
// many came and what the last one held.
class PropertiesListener : public QObject {
    Q_OBJECT
public:
    struct Change {
        QString Interface;
        QVariantMap Changed;
    };
    std::vector<Change> Changes;
public slots:
    // The parameters follow the signal's signature: interface, changed values, names of
    // invalidated properties. The connection is made by a SLOT string, so a change here must be
    // repeated there, where the compiler does not check it.
    void OnChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        Changes.push_back({interface, changed});
    }
};

// The slots run in the order they are declared and share one service:
// takesTheNameOverFromTheOldShow starts it, the tests after it call it over the bus, and
// stopGivesTheNameUp takes it off. A new test that needs the running service belongs between those
// two.
class MprisServiceTest : public QObject {
    Q_OBJECT

    QProcess bus;
    QString address;
    FakeShow show;
    // Declared after show, and so destroyed before it: the service reads the show's state and must
    // not outlive it.
    std::unique_ptr<MprisService> service;

    // Qt keeps connections by name, so repeated calls give the same "client" connection, separate
    // from the one the service uses. The address must be known before the first call.
    QDBusConnection Client() { return QDBusConnection::connectToBus(address, QStringLiteral("client")); }

    // A call from another connection, answered by the service while the test's loop runs.
    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(kName, kPath, interface, method);
        message.setArguments(arguments);
        // Asynchronous because the service lives in this same thread: a blocking call would stop
        // the event loop that has to produce the answer.
        QDBusPendingCall pending = Client().asyncCall(message, 5000);
        // On a timeout the empty message has the type InvalidMessage, so a caller that compares
        // with ReplyMessage fails instead of hanging.
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 5000)) return {};
        return pending.reply();
    }
    // Everything the service has said so far has reached the client's slots: its answer to
    // a call comes after them on the bus, and they were posted to this thread before it.
    bool Heard() {
        if (Call(kProperties, QStringLiteral("Get"), {kPlayer, QStringLiteral("PlaybackStatus")}).type() !=
            QDBusMessage::ReplyMessage)
            return false;
        // The reply may be seen while slot calls posted before it are still queued; this runs
        // them.
        QCoreApplication::processEvents();
        return true;
    }
    // The Properties interface wraps a value in a variant, which is taken off here. An error reply
    // or a timeout gives an invalid QVariant.
    QVariant Get(const QString& interface, const QString& property) {
        const QDBusMessage reply = Call(kProperties, QStringLiteral("Get"), {interface, property});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    // a{sv} values arrive as QDBusArgument when read through a variant.
    static QVariantMap AsMap(const QVariant& value) {
        if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
        return value.toMap();
    }

    // A slide as the show would report it, with title, memo and date left at their defaults. The
    // path follows the index, so Slide(2, true, true) is /foto/mare_2.jpg and can go back, while
    // index 0 cannot. Tests change single fields afterwards.
    static RemoteShowState Slide(int index, bool timed, bool playing) {
        RemoteShowState s;
        s.Timed = timed;
        s.Playing = playing;
        s.Index = index;
        s.CanGoNext = true;
        s.CanGoPrevious = index > 0;
        s.Path = QStringLiteral("/foto/mare_%1.jpg").arg(index);
        return s;
    }

private slots:
    // Runs once before the other tests. The part without a bus has to come first, since the
    // address set further down stays in the environment for the rest of the run.
    void initTestCase() {
        // No bus known: nothing is tried, nothing is said, at once.
        QTemporaryDir runtime;
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Unsetting the address is not enough: the D-Bus library then looks for a socket called
        // "bus" in the runtime folder, and this new folder holds none.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        {
            MprisService absent(show);
            QElapsedTimer clock;
            clock.start();
            QVERIFY(!absent.Start());
            QVERIFY(!absent.IsOnBus());
            // The time limit catches a Start that would wait for a bus before giving up.
            QVERIFY(clock.elapsed() < 1000);
        }

        // With --nofork the daemon stays the direct child of this QProcess, so that kill() in the
        // cleanup reaches it. --print-address writes the new bus's address to stdout, where it is
        // read below.
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        // A skip in initTestCase skips the whole class, so a machine without dbus-daemon reports
        // no failure.
        if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) QSKIP("no dbus-daemon to make a session bus");
        address = QString::fromLocal8Bit(bus.readLine()).trimmed();
        // The client is given the address directly, but the service gets none from the test and
        // finds the bus through the environment.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
        QVERIFY(Client().isConnected());
    }

    void cleanupTestCase() {
        // The service leaves and the named connections close while the daemon still runs; the
        // daemon goes last.
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("old"));
        bus.kill();
        bus.waitForFinished();
    }

    // An older owner that allows replacement (the show a second start ends) loses the
    // name to the new show.
    void takesTheNameOverFromTheOldShow() {
        QDBusConnection old = QDBusConnection::connectToBus(address, QStringLiteral("old"));
        QVERIFY(old.isConnected());
        // AllowReplacement is the flag that matters: without it the bus would leave the name with
        // its first owner, however the new show asked for it.
        const auto got = old.interface()->registerService(kName, QDBusConnectionInterface::ReplaceExistingService,
                                                          QDBusConnectionInterface::AllowReplacement);
        QCOMPARE(got.value(), QDBusConnectionInterface::ServiceRegistered);
        // Confirms the starting point, so that the last check of this test shows a real change of
        // owner. These queries may block, because the bus daemon answers them and not the service
        // in this thread.
        QCOMPARE(Client().interface()->serviceOwner(kName).value(), old.baseService());

        show.Now = Slide(0, true, true);
        // Kept in the member and not in a local, since the following tests need it running.
        service = std::make_unique<MprisService>(show);
        QVERIFY(service->Start());
        QVERIFY(service->IsOnBus());
        // The service sits on the process's shared session connection. "old" and "client" belong
        // to the same process but have unique names of their own, so the comparison tells the
        // three apart.
        QCOMPARE(Client().interface()->serviceOwner(kName).value(), QDBusConnection::sessionBus().baseService());
    }

    void saysWhoItIs() {
        QCOMPARE(Get(kRoot, "Identity").toString(), QStringLiteral("Olvanu! Tandiro"));
        QCOMPARE(Get(kRoot, "DesktopEntry").toString(), QStringLiteral("brisu"));
        QCOMPARE(Get(kRoot, "CanQuit").toBool(), true);
        QCOMPARE(Get(kRoot, "CanRaise").toBool(), true);
        QCOMPARE(Get(kRoot, "HasTrackList").toBool(), false);
        // No schemes and no types go together with OpenUri being refused in
        // noTimeLineAndNothingOpened.
        QCOMPARE(Get(kRoot, "SupportedUriSchemes").toStringList(), QStringList());
        QCOMPARE(Get(kRoot, "SupportedMimeTypes").toStringList(), QStringList());
        // The fixed values of a player without a time line.
        QCOMPARE(Get(kPlayer, "CanControl").toBool(), true);
        QCOMPARE(Get(kPlayer, "CanSeek").toBool(), false);
        QCOMPARE(Get(kPlayer, "Rate").toDouble(), 1.0);
        QCOMPARE(Get(kPlayer, "MinimumRate").toDouble(), 1.0);
        QCOMPARE(Get(kPlayer, "MaximumRate").toDouble(), 1.0);
        QCOMPARE(Get(kPlayer, "Position").toLongLong(), 0);
        QCOMPARE(Get(kPlayer, "Volume").toDouble(), 1.0);
        // Writes are taken and ignored.
        const QDBusMessage set = Call(kProperties, QStringLiteral("Set"),
                                      {kPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.25))});
        // The write must be answered without an error and still leave the value alone: the next
        // read gives 1.0, not 0.25.
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(Get(kPlayer, "Volume").toDouble(), 1.0);
    }

    void statusFollowsTheShow_data() {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("canPlay");
        QTest::addColumn<bool>("canPause");
        // CanPlay and CanPause say what the show can do, not what it does now.
        QTest::newRow("timed, playing") << true << true << false << "Playing" << true << true;
        // CanPause follows Timed and not Playing: it stays true for a timed show that is already
        // paused, and is false for one played by hand.
        QTest::newRow("timed, paused") << true << false << false << "Paused" << true << true;
        QTest::newRow("by hand") << false << false << false << "Paused" << true << false;
        // Differs from the row above just in CanGoNext; status, CanPlay and CanPause must not
        // depend on the end of the album.
        QTest::newRow("by hand, last of an album that stops") << false << false << true << "Paused" << true << false;
    }
    void statusFollowsTheShow() {
        QFETCH(bool, timed);
        QFETCH(bool, playing);
        QFETCH(bool, atEnd);
        QFETCH(QString, status);
        QFETCH(bool, canPlay);
        QFETCH(bool, canPause);
        // There is no Refresh before the reads, so the service has to ask the show at the time of
        // each one. Index 3 makes CanGoPrevious true for all the rows.
        show.Now = Slide(3, timed, playing);
        show.Now.CanGoNext = !atEnd;
        QCOMPARE(Get(kPlayer, "PlaybackStatus").toString(), status);
        QCOMPARE(Get(kPlayer, "CanPlay").toBool(), canPlay);
        QCOMPARE(Get(kPlayer, "CanPause").toBool(), canPause);
        QCOMPARE(Get(kPlayer, "CanGoNext").toBool(), !atEnd);
        QCOMPARE(Get(kPlayer, "CanGoPrevious").toBool(), true);
    }

    void metadataOfTheSlide() {
        // A list slide with its captions: the title, the memo, the photo's URL; its
        // free-text date is not a date taken.
        show.Now = Slide(2, true, true);
        show.Now.Title = QStringLiteral("Al mare");
        show.Now.Memo = QStringLiteral("Il primo bagno dell'estate");
        QVariantMap m = AsMap(Get(kPlayer, "Metadata"));
        // MPRIS defines the track id as an object path and not a string, hence the cast. Its last
        // part is the slide's index.
        QCOMPARE(m.value("mpris:trackid").value<QDBusObjectPath>().path(), QStringLiteral("/io/github/brisu/Brisu/Slide/2"));
        QCOMPARE(m.value("xesam:title").toString(), QStringLiteral("Al mare"));
        // MPRIS defines xesam:comment as a list of strings, so a single memo arrives as a list of
        // one.
        QCOMPARE(m.value("xesam:comment").toStringList(), QStringList{"Il primo bagno dell'estate"});
        QCOMPARE(m.value("mpris:artUrl").toString(), QStringLiteral("file:///foto/mare_2.jpg"));
        QVERIFY(!m.contains("xesam:contentCreated"));

        // No title: the file name; no memo: no comment; a date taken: contentCreated.
        show.Now = Slide(4, true, true);
        show.Now.Path = QStringLiteral("/foto/spiaggia di sera.jpg");
        show.Now.DateTaken = QStringLiteral("2026-08-14T18:05:00");
        m = AsMap(Get(kPlayer, "Metadata"));
        QCOMPARE(m.value("xesam:title").toString(), QStringLiteral("spiaggia di sera.jpg"));
        QVERIFY(!m.contains("xesam:comment"));
        QCOMPARE(m.value("xesam:contentCreated").toString(), QStringLiteral("2026-08-14T18:05:00"));
        // The URL is percent-encoded, with each space as %20, while the title above keeps the
        // plain file name.
        QCOMPARE(m.value("mpris:artUrl").toString(), QStringLiteral("file:///foto/spiaggia%20di%20sera.jpg"));
        QCOMPARE(m.value("mpris:trackid").value<QDBusObjectPath>().path(), QStringLiteral("/io/github/brisu/Brisu/Slide/4"));

        // A relative path is the show's: from the current folder.
        show.Now.Path = QStringLiteral("foto.jpg");
        m = AsMap(Get(kPlayer, "Metadata"));
        // The expected URL is worked out at run time because the folder the test is started from
        // is not fixed.
        QCOMPARE(m.value("mpris:artUrl").toString(), QString::fromLatin1(QUrl::fromLocalFile(QDir::current().absoluteFilePath("foto.jpg")).toEncoded()));

        // Before the first picture: nothing.
        show.Now = RemoteShowState{};
        QVERIFY(AsMap(Get(kPlayer, "Metadata")).isEmpty());
    }

    void dateTakenInIso8601_data() {
        QTest::addColumn<QString>("takenAt");
        QTest::addColumn<QString>("iso");
        QTest::newRow("date and time") << "2026-08-14 18:05:00" << "2026-08-14T18:05:00";
        QTest::newRow("date alone") << "2026-08-14" << "2026-08-14";
        QTest::newRow("unknown") << "" << "";
    }
    // Calls the conversion directly, without the bus: the space between date and time becomes a
    // "T", a date alone stays as it is, and an unknown date stays empty.
    void dateTakenInIso8601() {
        QFETCH(QString, takenAt);
        QFETCH(QString, iso);
        QCOMPARE(IsoDateTaken(takenAt.toStdString()), iso);
    }

    void commandsGoToTheShow_data() {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("command");  // 0: none
        // The commands travel as int because the column is one. They must differ from 0, or a row
        // would be checked as one that sends no command.
        QTest::newRow("Next") << kPlayer << "Next" << int(RemoteNext);
        QTest::newRow("Previous") << kPlayer << "Previous" << int(RemotePrevious);
        QTest::newRow("PlayPause") << kPlayer << "PlayPause" << int(RemotePlayPause);
        QTest::newRow("Play") << kPlayer << "Play" << int(RemotePlay);
        QTest::newRow("Pause") << kPlayer << "Pause" << int(RemotePause);
        QTest::newRow("Stop") << kPlayer << "Stop" << int(RemoteStop);
        // Quit on the root interface and Stop on the player reach the show as the same command.
        QTest::newRow("Quit") << kRoot << "Quit" << int(RemoteStop);
        QTest::newRow("Raise") << kRoot << "Raise" << 0;
    }
    void commandsGoToTheShow() {
        QFETCH(QString, interface);
        QFETCH(QString, method);
        QFETCH(int, command);
        // The show is shared by all rows and tests, so what earlier ones left has to be cleared
        // before counting.
        show.Commands.clear();
        show.Raised = 0;
        // The checks follow right after the reply, so the service must hand the command over
        // before it answers.
        const QDBusMessage reply = Call(interface, method);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        if (command) {
            QCOMPARE(show.Commands.size(), size_t(1));
            QCOMPARE(int(show.Commands.front()), command);
        } else {
            QVERIFY(show.Commands.empty());
            // Raise has to reach the show once and add nothing to the recorded commands.
            QCOMPARE(show.Raised, 1);
        }
    }

    void noTimeLineAndNothingOpened() {
        show.Commands.clear();
        // The argument's type is part of the D-Bus signature: a plain int would be sent as 32 bits
        // and not match the 64-bit parameter.
        QCOMPARE(Call(kPlayer, "Seek", {qlonglong(5000000)}).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(Call(kPlayer, "SetPosition", {QVariant::fromValue(QDBusObjectPath(SlideTrackId(0))), qlonglong(0)}).type(),
                 QDBusMessage::ReplyMessage);
        const QDBusMessage open = Call(kPlayer, "OpenUri", {QStringLiteral("file:///foto/altro.jpg")});
        // Unlike the two calls above, which are accepted without effect, this one must be refused
        // with an error so that the caller learns nothing was opened.
        QCOMPARE(open.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(open.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        QVERIFY(show.Commands.empty());
    }

    void changesAreSignalled() {
        PropertiesListener listener;
        QVERIFY(Client().connect(kName, kPath, kProperties, QStringLiteral("PropertiesChanged"), &listener,
                                 SLOT(OnChanged(QString, QVariantMap, QStringList))));
        show.Now = Slide(0, true, true);
        // Brings the service's last announced state to slide 0. Whatever this sends depends on the
        // tests before, so it is waited for and then thrown away.
        service->Refresh();
        QVERIFY(Heard());
        listener.Changes.clear();

        // Nothing moved: nothing is said.
        service->Refresh();
        // Silence cannot be awaited by a count. Heard makes a round trip instead, after which any
        // signal sent by Refresh would already be in the list.
        QVERIFY(Heard());
        QVERIFY(listener.Changes.empty());

        // The next slide: its metadata and CanGoPrevious, nothing else.
        show.Now = Slide(1, true, true);
        service->Refresh();
        // The list is not cleared from here on, so the expected size grows by one with each step:
        // 1, 2, 3.
        QTRY_COMPARE(listener.Changes.size(), size_t(1));
        PropertiesListener::Change c = listener.Changes.back();
        QCOMPARE(c.Interface, kPlayer);
        // From slide 0 to slide 1 the path and index change the metadata, and CanGoPrevious turns
        // from false to true. CanGoNext is true for both, so it must be absent. Sets are compared
        // because the order of the keys does not matter.
        QCOMPARE(QSet<QString>(c.Changed.keyBegin(), c.Changed.keyEnd()), (QSet<QString>{"Metadata", "CanGoPrevious"}));
        QCOMPARE(AsMap(c.Changed.value("Metadata")).value("xesam:title").toString(), QStringLiteral("mare_1.jpg"));
        QCOMPARE(c.Changed.value("CanGoPrevious").toBool(), true);

        // Paused: the status alone.
        show.Now.Playing = false;
        service->Refresh();
        QTRY_COMPARE(listener.Changes.size(), size_t(2));
        c = listener.Changes.back();
        // The show is still timed, so CanPause keeps its value and is not sent.
        QCOMPARE(QSet<QString>(c.Changed.keyBegin(), c.Changed.keyEnd()), QSet<QString>{"PlaybackStatus"});
        QCOMPARE(c.Changed.value("PlaybackStatus").toString(), QStringLiteral("Paused"));

        // Played by hand from now on (the settings sheet): nothing left to pause.
        show.Now.Timed = false;
        service->Refresh();
        QTRY_COMPARE(listener.Changes.size(), size_t(3));
        c = listener.Changes.back();
        // The status was already "Paused" and stays so, which leaves CanPause as the one property
        // that moved.
        QCOMPARE(QSet<QString>(c.Changed.keyBegin(), c.Changed.keyEnd()), QSet<QString>{"CanPause"});
        QCOMPARE(c.Changed.value("CanPause").toBool(), false);
    }

    // The show has ended: the name goes.
    void stopGivesTheNameUp() {
        service->Stop();
        // Tried repeatedly, so the test does not depend on the name being gone the moment Stop
        // returns.
        QTRY_VERIFY(!Client().interface()->isServiceRegistered(kName).value());
        service->Refresh();  // off the bus: nothing happens
    }
};

// A QCoreApplication is enough: the tests need an event loop for D-Bus and no display.
QTEST_GUILESS_MAIN(MprisServiceTest)
#include "mpris_service_test.moc"
