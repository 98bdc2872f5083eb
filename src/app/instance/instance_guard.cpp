#include "instance_guard.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {
// What a new start sends to the running show.
constexpr char kEndRequest[] = "end\n";
constexpr int kConnectMs = 1000;
constexpr int kPollMs = 20;
// While the old show still holds the lock after the hand-over, how often to try again.
constexpr int kRetryMs = 500;

QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

QString KeyedName(const char* suffix) {
    return RuntimeFolder() + QStringLiteral("/brisu-%1.%2").arg(uint(getuid())).arg(QLatin1String(suffix));
}

// The socket's permissions keep other users out; the peer's credentials make sure.
bool PeerIsSameUser(QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
    return peer.uid == getuid();
}
}  // namespace

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {}

InstanceGuard::~InstanceGuard() {
    // The server goes before the lock: once the lock is free a new show may listen at the
    // same path, and closing a server removes whatever file is there. A show that was
    // passed over (its socket already replaced by a newer show's) leaves the server open
    // for the process's end to close, so the newer show stays reachable.
    if (Server) {
        if (SocketFileIsOurs()) {
            delete Server;
        } else {
            Server->setParent(nullptr);
        }
        Server = nullptr;
    }
    // The lock file is removed with Lock.
}

bool InstanceGuard::SocketFileIsOurs() const {
    struct stat info{};
    if (stat(QFile::encodeName(SocketPath()).constData(), &info) != 0) return false;
    return info.st_dev == SocketDevice && info.st_ino == SocketInode;
}

QString InstanceGuard::LockFilePath() { return KeyedName("lock"); }
QString InstanceGuard::SocketPath() { return KeyedName("socket"); }

bool InstanceGuard::HoldsLock() const { return Lock && Lock->isLocked(); }
bool InstanceGuard::Listening() const { return Server && Server->isListening(); }

bool InstanceGuard::TryLock() {
    if (!Lock) {
        Lock = std::make_unique<QLockFile>(LockFilePath());
        // Only a dead owner's lock is stale, however old a live show's lock is.
        Lock->setStaleLockTime(0);
    }
    return Lock->isLocked() || Lock->tryLock(0);
}

void InstanceGuard::Acquire(int waitMs) {
    if (!TryLock() && AskRunningShowToEnd()) {
        QElapsedTimer waited;
        waited.start();
        while (!TryLock() && waited.elapsed() < waitMs) QThread::msleep(kPollMs);
    }
    if (!HoldsLock() && !LockRetry) {
        LockRetry = new QTimer(this);
        connect(LockRetry, &QTimer::timeout, this, [this] {
            if (TryLock()) LockRetry->stop();
        });
        LockRetry->start(kRetryMs);
    }
    Listen();
}

// False when no running show answers: it is still starting, or hangs; nothing to wait for.
bool InstanceGuard::AskRunningShowToEnd() {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(kConnectMs)) return false;
    socket.write(kEndRequest);
    const bool sent = socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    return sent;
}

void InstanceGuard::Listen() {
    if (Listening()) return;
    if (!Server) {
        Server = new QLocalServer(this);
        Server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(Server, &QLocalServer::newConnection, this, &InstanceGuard::OnNewConnection);
    }
    // A socket left behind is a crashed show's, or one that did not end when asked.
    QLocalServer::removeServer(SocketPath());
    if (!Server->listen(SocketPath())) return;
    struct stat info{};
    if (stat(QFile::encodeName(SocketPath()).constData(), &info) == 0) {
        SocketDevice = info.st_dev;
        SocketInode = info.st_ino;
    }
}

void InstanceGuard::OnNewConnection() {
    while (QLocalSocket* socket = Server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            continue;
        }
        auto read = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kEndRequest) emit EndRequested();
            }
            // A peer that sends anything but short lines is not one of ours.
            if (socket->bytesAvailable() > 64) socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();
    }
}
