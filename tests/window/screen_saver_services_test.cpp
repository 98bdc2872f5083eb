// Which desktop service holds the screen saver off: the portal's Inhibit first, then
// org.freedesktop.ScreenSaver, then GNOME's session manager, each on a private session
// bus with stand-ins for the services present in that row; the hold is let go through
// the service that took it.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <atomic>

#include "screen_saver_inhibitor.h"

namespace {
const QString kRequestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/brisu");

// The portal's hold has no cookie: it ends with a Close call on the request object, so this lowers
// the counter that FakePortal::Inhibit raised.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    // Borrowed, not owned; it must be set before a Close can arrive, since Close follows it
    // unchecked.
    std::atomic<int>* Held = nullptr;
public slots:
    void Close() { --*Held; }
};

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    // Atomic because the slots run on the services' thread while the test's thread reads the
    // values.
    std::atomic<int> Held{0};
    std::atomic<uint> Flags{0};
public slots:
    QDBusObjectPath Inhibit(const QString&, uint flags, const QVariantMap&) {
        ++Held;
        Flags = flags;
        return QDBusObjectPath(kRequestPath);
    }
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<int> Held{0};
public slots:
    // The first hold gets cookie 41 (1 + 40); a second call would get 42 and leave Held at 2,
    // which the test's count of 1 would catch.
    uint Inhibit(const QString&, const QString&) { return uint(++Held) + 40; }
    void UnInhibit(uint cookie) {
        // A release with another cookie leaves Held as it was, so the final check for 0 also
        // proves that the right cookie came back.
        if (cookie == 41) --Held;
    }
};

class FakeGnome : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    std::atomic<int> Held{0};
    std::atomic<uint> Flags{0};
public slots:
    uint Inhibit(const QString&, uint, const QString&, uint flags) {
        Flags = flags;
        return uint(++Held) + 70;
    }
    void Uninhibit(uint cookie) {
        if (cookie == 71) --Held;
    }
};
}  // namespace

class ScreenSaverServicesTest : public QObject {
    Q_OBJECT

    QProcess bus;
    QString address;
    // Numbers the connections: Qt keeps them by name, so each row needs a new one.
    int rows = 0;

private slots:
    void initTestCase() {
        // With --nofork the daemon stays this QProcess's own child, so kill() ends it;
        // --print-address writes the address that is read below.
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        // A skip here in initTestCase skips every row.
        if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) QSKIP("no dbus-daemon to make a session bus");
        address = QString::fromLocal8Bit(bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    }

    void cleanupTestCase() {
        bus.kill();
        bus.waitForFinished();
    }

    void theFirstServiceThereHoldsIt_data() {
        QTest::addColumn<bool>("portal");
        QTest::addColumn<bool>("screenSaver");
        QTest::addColumn<bool>("gnome");
        QTest::addColumn<int>("holder");
        QTest::newRow("all three: the portal") << true << true << true << int(ScreenSaverInhibitor::Portal);
        QTest::newRow("the portal alone") << true << false << false << int(ScreenSaverInhibitor::Portal);
        QTest::newRow("ScreenSaver and GNOME: ScreenSaver") << false << true << true << int(ScreenSaverInhibitor::ScreenSaver);
        QTest::newRow("GNOME alone") << false << false << true << int(ScreenSaverInhibitor::GnomeSession);
        // With no holder, all three counts are expected to stay 0.
        QTest::newRow("none") << false << false << false << int(ScreenSaverInhibitor::None);
    }

    void theFirstServiceThereHoldsIt() {
        QFETCH(bool, portal);
        QFETCH(bool, screenSaver);
        QFETCH(bool, gnome);
        QFETCH(int, holder);
        // The row's services on a connection of their own: they go when it closes.
        const QString name = QStringLiteral("fake-desktop-%1").arg(++rows);
        // The services answer on a thread of their own: the inhibitor's calls block.
        QThread thread;
        FakePortal fakePortal;
        FakeRequest request;
        request.Held = &fakePortal.Held;
        FakeScreenSaver fakeSaver;
        FakeGnome fakeGnome;
        for (QObject* o : {static_cast<QObject*>(&fakePortal), static_cast<QObject*>(&request),
                           static_cast<QObject*>(&fakeSaver), static_cast<QObject*>(&fakeGnome)})
            o->moveToThread(&thread);
        thread.start();
        bool registered = false;
        QObject context;
        context.moveToThread(&thread);
        // Runs on the service thread and waits for it, so the captured locals stay valid. The
        // thread must already be running, or this call would never return.
        QMetaObject::invokeMethod(
            &context,
            [&] {
                QDBusConnection c = QDBusConnection::connectToBus(address, name);
                registered = c.isConnected();
                const auto flags = QDBusConnection::ExportAllSlots;
                // Objects are registered before the service name, so whoever sees the name finds
                // the object already there.
                if (portal)
                    registered = registered && c.registerObject("/org/freedesktop/portal/desktop", &fakePortal, flags) &&
                                 c.registerObject(kRequestPath, &request, flags) &&
                                 c.registerService("org.freedesktop.portal.Desktop");
                if (screenSaver)
                    registered = registered && c.registerObject("/org/freedesktop/ScreenSaver", &fakeSaver, flags) &&
                                 c.registerService("org.freedesktop.ScreenSaver");
                if (gnome)
                    registered = registered && c.registerObject("/org/gnome/SessionManager", &fakeGnome, flags) &&
                                 c.registerService("org.gnome.SessionManager");
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(registered);

        {
            ScreenSaverInhibitor inhibitor;
            inhibitor.Inhibit(QStringLiteral("prova"));
            // If this repeat reached a service, its count would be 2 and the comparisons below
            // would fail.
            inhibitor.Inhibit(QStringLiteral("prova"));  // held once
            QTRY_VERIFY(!inhibitor.Asking());  // the services have answered in turn
            QCOMPARE(int(inhibitor.HeldBy()), holder);
            QCOMPARE(fakePortal.Held.load(), holder == ScreenSaverInhibitor::Portal ? 1 : 0);
            QCOMPARE(fakeSaver.Held.load(), holder == ScreenSaverInhibitor::ScreenSaver ? 1 : 0);
            QCOMPARE(fakeGnome.Held.load(), holder == ScreenSaverInhibitor::GnomeSession ? 1 : 0);
            if (holder == ScreenSaverInhibitor::Portal) QCOMPARE(fakePortal.Flags.load(), 8u);  // idle
            if (holder == ScreenSaverInhibitor::GnomeSession) QCOMPARE(fakeGnome.Flags.load(), 8u);
            inhibitor.Release();
            QVERIFY(!inhibitor.Held());
        }
        // Read at once, without retrying: the release has to have reached the service by now.
        QCOMPARE(fakePortal.Held.load(), 0);
        QCOMPARE(fakeSaver.Held.load(), 0);
        QCOMPARE(fakeGnome.Held.load(), 0);

        // The connection outlives the local `c` and is closed by name, which also frees the
        // service names for the next row. It must come before quit(), while the thread's event
        // loop can still run the call.
        QMetaObject::invokeMethod(&context, [&] { QDBusConnection::disconnectFromBus(name); },
                                  Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

QTEST_MAIN(ScreenSaverServicesTest)
#include "screen_saver_services_test.moc"
