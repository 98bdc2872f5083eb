// The screen-saver hold: on a private session bus with a stand-in for the desktop's
// org.freedesktop.ScreenSaver service, the show holds it while it is on the screen and lets
// it go when minimised or ended; with no such service nothing happens and nothing waits.
// The hold is asked for without waiting for the answer: a slow service holds up nothing, and
// a release that comes first gives the hold back when the answer comes.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

#include "screen_saver_inhibitor.h"
#include "window/window_fixture.h"

// The desktop's service, on a thread of its own so that the show's blocking calls are
// answered while the test's thread waits.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<int> Held{0};
    std::atomic<uint> LastCookie{0};
    std::atomic<bool> Slow{false};  // Inhibit answers only once this is false again
    std::atomic<int> Asked{0};
public slots:
    uint Inhibit(const QString&, const QString&) {
        ++Asked;
        while (Slow.load()) QThread::msleep(1);
        ++Held;
        return ++LastCookie;
    }
    void UnInhibit(uint) { --Held; }
};

class ScreenSaverTest : public QObject {
    Q_OBJECT

    QProcess bus;
    QThread serviceThread;
    FakeScreenSaver* service = nullptr;

    bool Register(const QString& address) {
        bool ok = false;
        QMetaObject::invokeMethod(
            service,
            [&] {
                QDBusConnection c = QDBusConnection::connectToBus(address, QStringLiteral("fake-desktop"));
                ok = c.isConnected() && c.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), service,
                                                         QDBusConnection::ExportAllSlots) &&
                     c.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
            },
            Qt::BlockingQueuedConnection);
        return ok;
    }

private slots:
    void initTestCase() {
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) QSKIP("no dbus-daemon to make a session bus");
        const QString address = QString::fromLocal8Bit(bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
        // With no service on the bus the show holds nothing, at once.
        QElapsedTimer clock;
        clock.start();
        ScreenSaverInhibitor absent;
        absent.Inhibit(QStringLiteral("prova"));
        QTRY_VERIFY(!absent.Asking());
        QVERIFY(!absent.Held());
        QVERIFY(clock.elapsed() < 1000);

        service = new FakeScreenSaver;
        service->moveToThread(&serviceThread);
        serviceThread.start();
        QVERIFY(Register(address));
    }

    void cleanupTestCase() {
        serviceThread.quit();
        serviceThread.wait();
        delete service;
        bus.kill();
        bus.waitForFinished();
    }

    void inhibitorHoldsAndReleasesOnce() {
        ScreenSaverInhibitor inhibitor;
        inhibitor.Inhibit(QStringLiteral("prova"));
        inhibitor.Inhibit(QStringLiteral("prova"));
        QTRY_VERIFY(inhibitor.Held());
        QCOMPARE(service->Held.load(), 1);
        inhibitor.Release();
        inhibitor.Release();
        QCOMPARE(service->Held.load(), 0);
    }

    void aSlowServiceHoldsNothingUp() {
        ScreenSaverInhibitor inhibitor;
        service->Slow = true;
        inhibitor.Inhibit(QStringLiteral("prova"));
        // Back at once, still asking; the hold comes with the answer.
        QVERIFY(inhibitor.Asking());
        QVERIFY(!inhibitor.Held());
        service->Slow = false;
        QTRY_VERIFY(inhibitor.Held());
        QCOMPARE(service->Held.load(), 1);
        inhibitor.Release();
        QCOMPARE(service->Held.load(), 0);
    }

    void aReleaseBeforeTheAnswerGivesTheHoldBack() {
        const int asked = service->Asked.load();
        {
            ScreenSaverInhibitor inhibitor;
            service->Slow = true;
            inhibitor.Inhibit(QStringLiteral("prova"));
            QTRY_COMPARE(service->Asked.load(), asked + 1);  // the service is answering
            inhibitor.Release();
            service->Slow = false;
            QTRY_VERIFY(!inhibitor.Asking());
            QVERIFY(!inhibitor.Held());
            QCOMPARE(service->Held.load(), 0);
            // Asked for again, and the inhibitor gone before the answer.
            service->Slow = true;
            inhibitor.Inhibit(QStringLiteral("prova"));
            QTRY_COMPARE(service->Asked.load(), asked + 2);
            std::thread([this] {
                QThread::msleep(50);
                service->Slow = false;
            }).detach();
        }
        QCOMPARE(service->Asked.load(), asked + 2);
        QCOMPARE(service->Held.load(), 0);
    }

    void heldWhileTheShowIsOnTheScreen() {
        {
            WindowAlbum album(2, PlainByHand(false));
            TestWindow& w = *album.window;
            QVERIFY(w.StartShow());
            // The service holds as soon as it is asked; the show may hear its answer later,
            // and what it lets go before that answer is given back when the answer comes.
            QTRY_COMPARE(service->Held.load(), 1);
            w.Minimise();
            QTRY_COMPARE(service->Held.load(), 0);
            w.showNormal();
            QTRY_COMPARE(service->Held.load(), 1);
            QTest::keyClick(&w, Qt::Key_Escape);  // the show ends
            QTRY_COMPARE(service->Held.load(), 0);
        }
        QCOMPARE(service->Held.load(), 0);
    }
};

QTEST_MAIN(ScreenSaverTest)
#include "screen_saver_test.moc"
