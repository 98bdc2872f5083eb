// The single instance between processes: the hand-over to a new start, a crashed show's
// lock, and a start with nobody running. Each case runs in its own runtime folder.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "instance_guard.h"

// Waits far longer than anything here takes, even on a loaded machine: a case that ends
// "at once" must end well within it, so a wait that runs out shows as a fault, not as load.
constexpr int kLongWaitMs = 30000;

class InstanceGuardTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> runtimeDir;
    QString peerPath = QCoreApplication::applicationDirPath() + "/instance_peer";

    // Starts a peer and waits for its "listening" line; returns the line.
    QByteArray StartPeer(QProcess& peer, const QStringList& args = {}) {
        peer.start(peerPath, args);
        if (!peer.waitForStarted(kLongWaitMs)) return {};
        while (!peer.canReadLine() && peer.waitForReadyRead(kLongWaitMs)) {
        }
        return peer.readLine().trimmed();
    }

    // Connects to the show's socket as a start of the program would and sends the pieces
    // one after another, the event loop running between them.
    static bool Send(const QList<QByteArray>& pieces) {
        const QByteArray path = QFile::encodeName(InstanceGuard::SocketPath());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        for (const QByteArray& piece : pieces) {
            if (connected) (void)!::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
            QTest::qWait(20);
        }
        ::close(fd);
        return connected;
    }

private slots:
    void init() {
        runtimeDir = std::make_unique<QTemporaryDir>();
        QVERIFY(runtimeDir->isValid());
        QFile::setPermissions(runtimeDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir->path().toLocal8Bit());  // the peers inherit it
    }

    void namesAreKeyedOnTheUserId() {
        const QString id = QString::number(getuid());
        QCOMPARE(InstanceGuard::LockFilePath(), runtimeDir->path() + "/brisu-" + id + ".lock");
        QCOMPARE(InstanceGuard::SocketPath(), runtimeDir->path() + "/brisu-" + id + ".socket");
    }

    void firstStartTakesTheLockAtOnce() {
        InstanceGuard guard;
        QElapsedTimer took;
        took.start();
        guard.Acquire(kLongWaitMs);
        QVERIFY2(took.elapsed() < kLongWaitMs / 2, qPrintable(QString::number(took.elapsed())));
        QVERIFY(guard.HoldsLock());
        QVERIFY(guard.Listening());
        // Only the user may connect: the socket is the owner's alone.
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(InstanceGuard::SocketPath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 077, 0u);
    }

    // Another user cannot reach the show (tried when the tests run as root).
    void otherUserCannotConnect() {
        if (getuid() != 0) QSKIP("needs root to act as another user");
        InstanceGuard guard;
        guard.Acquire();
        QSignalSpy asked(&guard, &InstanceGuard::EndRequested);
        const QByteArray path = QFile::encodeName(InstanceGuard::SocketPath());
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(0);
            (void)!::write(fd, "end\n", 4);
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(!asked.wait(200));
    }

    // A new start ends the running show and has its lock well within the wait: held when
    // Acquire returns (nothing runs this process's retry timer), and long before the wait
    // would have run out.
    void newStartEndsTheRunningShow() {
        QProcess peer;
        QVERIFY(StartPeer(peer).startsWith("listening 1"));
        InstanceGuard guard;
        QElapsedTimer took;
        took.start();
        guard.Acquire(kLongWaitMs);
        QVERIFY2(took.elapsed() < kLongWaitMs / 2, qPrintable(QString::number(took.elapsed())));
        QVERIFY(guard.HoldsLock());
        QVERIFY(guard.Listening());
        QVERIFY(peer.waitForFinished(kLongWaitMs));
        QCOMPARE(peer.exitCode(), 0);
        QVERIFY(peer.readAll().contains("ended"));
    }

    // The running show here is asked by a new start in another process and, once it lets
    // its lock go, the new one has it.
    void runningShowIsAskedToEnd() {
        auto guard = std::make_unique<InstanceGuard>();
        guard->Acquire();
        QSignalSpy asked(guard.get(), &InstanceGuard::EndRequested);
        QProcess peer;
        peer.start(peerPath, {"--wait", QString::number(kLongWaitMs)});
        QVERIFY(asked.wait(kLongWaitMs));
        QCOMPARE(asked.count(), 1);
        guard.reset();  // the show ends
        QVERIFY(peer.waitForReadyRead(kLongWaitMs));
        QVERIFY(peer.readLine().startsWith("listening 1"));
        peer.kill();
        peer.waitForFinished();
    }

    // A running show that has its lock but does not listen yet (it is still starting): a
    // new start keeps asking, and once the show listens it is asked to end and the new
    // start has its lock.
    void showStillStartingIsAskedOnceItListens() {
        auto guard = std::make_unique<InstanceGuard>();
        guard->TakeLock();
        QVERIFY(guard->HoldsLock());
        QVERIFY(!guard->Listening());
        QSignalSpy asked(guard.get(), &InstanceGuard::EndRequested);
        QProcess peer;
        peer.start(peerPath, {"--wait", QString::number(kLongWaitMs)});
        QVERIFY(peer.waitForStarted(kLongWaitMs));
        QTest::qWait(300);
        QVERIFY(!peer.canReadLine());  // still asking, not started on its own
        guard->Listen();
        QVERIFY(guard->Listening());
        QVERIFY(asked.wait(kLongWaitMs));
        guard.reset();  // the show ends
        QVERIFY(peer.waitForReadyRead(kLongWaitMs));
        QVERIFY(peer.readLine().startsWith("listening 1"));
        peer.kill();
        peer.waitForFinished();
    }

    // The first try for the lock made ahead on a thread: taken up by TakeLock, with nobody
    // running and with a running show that is then asked to end.
    void lockTriedAheadIsTakenUp() {
        for (const bool running : {false, true}) {
            QProcess peer;
            if (running) QVERIFY(StartPeer(peer).startsWith("listening 1"));
            InstanceGuard guard;
            guard.UseLockTry(InstanceGuard::TryLockAhead());
            guard.TakeLock(kLongWaitMs);
            QVERIFY(guard.HoldsLock());
            if (running) {
                QVERIFY(peer.waitForFinished(kLongWaitMs));
                QVERIFY(peer.readAll().contains("ended"));
            }
        }
    }

    // A show that does not end in time: the new start goes on without the lock, takes the
    // socket over, and gets the lock later once the old show is gone.
    void showThatDoesNotEndIsWaitedForThenPassed() {
        InstanceGuard old;
        old.Acquire();  // asked, but nobody runs this process's event loop
        QProcess peer;
        QElapsedTimer took;
        took.start();
        const QByteArray line = StartPeer(peer, {"--wait", "300"});
        QVERIFY2(line.startsWith("listening 0"), line.constData());
        QVERIFY(took.elapsed() >= 300);
        peer.kill();
        peer.waitForFinished();
    }

    // The old show that was passed over, ending later, leaves the new show's socket alone:
    // the next start still reaches the new one.
    void passedOverShowLeavesTheNewSocket() {
        auto old = std::make_unique<InstanceGuard>();
        old->Acquire();
        InstanceGuard current;
        current.Acquire(0);  // asked, and not waited for
        QVERIFY(current.Listening());
        old.reset();
        QVERIFY(QFileInfo::exists(InstanceGuard::SocketPath()));
        QSignalSpy asked(&current, &InstanceGuard::EndRequested);
        QVERIFY(Send({"end\n"}));
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, kLongWaitMs);
    }

    // Lines are taken as they come, in pieces or several at once; anything else is not a
    // request, and a peer that sends a long line without ending it is cut off.
    void requestsAreWholeLines() {
        InstanceGuard guard;
        guard.Acquire();
        QSignalSpy asked(&guard, &InstanceGuard::EndRequested);
        struct Case {
            QList<QByteArray> Pieces;
            int Requests;
        };
        const Case cases[] = {
            {{"end\n"}, 1},
            {{"e", "nd", "\n"}, 1},
            {{"end\nend\n"}, 2},
            {{"end"}, 0},
            {{"END\n", "end \n", "\n"}, 0},
            {{QByteArray(100, 'x'), "end\n"}, 0},
        };
        for (const Case& c : cases) {
            asked.clear();
            QVERIFY(Send(c.Pieces));
            // A request of its own after each case tells when the case has been read.
            QVERIFY(Send({"end\n"}));
            QTRY_COMPARE_WITH_TIMEOUT(asked.count(), c.Requests + 1, kLongWaitMs);
        }
    }

    // A crashed show's lock and socket are taken over at once.
    void crashedShowsLockIsTakenOver() {
        QProcess crashed;
        QVERIFY(StartPeer(crashed, {"--crash"}).startsWith("listening 1"));
        QVERIFY(crashed.waitForFinished(kLongWaitMs));
        QCOMPARE(crashed.exitCode(), 3);
        QVERIFY(QFileInfo::exists(InstanceGuard::LockFilePath()));
        QVERIFY(QFileInfo::exists(InstanceGuard::SocketPath()));
        InstanceGuard guard;
        QElapsedTimer took;
        took.start();
        guard.Acquire(kLongWaitMs);
        QVERIFY2(took.elapsed() < kLongWaitMs / 2, qPrintable(QString::number(took.elapsed())));
        QVERIFY(guard.HoldsLock());
        QVERIFY(guard.Listening());
    }

    void lockIsReleasedWhenTheShowEnds() {
        {
            InstanceGuard guard;
            guard.Acquire();
        }
        QVERIFY(!QFileInfo::exists(InstanceGuard::LockFilePath()));
        InstanceGuard next;
        next.Acquire();
        QVERIFY(next.HoldsLock());
    }
};

QTEST_GUILESS_MAIN(InstanceGuardTest)
#include "instance_guard_test.moc"
