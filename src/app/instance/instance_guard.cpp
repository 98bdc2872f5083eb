#include "instance_guard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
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
// A peer that sends more than this without ending a line is not one of ours.
constexpr qsizetype kMaxLineBytes = 64;
constexpr int kBacklog = 8;

QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

QString KeyedName(const char* suffix) {
    return RuntimeFolder() + QStringLiteral("/brisu-%1.%2").arg(uint(getuid())).arg(QLatin1String(suffix));
}

// False when the path does not fit in a socket address.
bool SocketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray bytes = QFile::encodeName(path);
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

// The socket's permissions keep other users out; the peer's credentials make sure.
bool PeerIsSameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
    return peer.uid == getuid();
}
}  // namespace

struct InstanceGuard::Peer {
    int Fd = -1;
    QSocketNotifier* Notifier = nullptr;
    QByteArray Pending;  // bytes of a line not yet ended
};

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {}

// The lock file is removed with Lock.
InstanceGuard::~InstanceGuard() { StopListening(); }

QString InstanceGuard::LockFilePath() { return KeyedName("lock"); }
QString InstanceGuard::SocketPath() { return KeyedName("socket"); }

bool InstanceGuard::HoldsLock() const { return Lock && Lock->isLocked(); }
bool InstanceGuard::Listening() const { return ServerFd >= 0; }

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
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A show whose queue of connections is full is waited for this long, to connect and to
    // take the request.
    timeval limit{kConnectMs / 1000, (kConnectMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    bool sent = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const size_t size = sizeof kEndRequest - 1;
        ssize_t written;
        do {
            written = send(fd, kEndRequest, size, MSG_NOSIGNAL);
        } while (written < 0 && errno == EINTR);
        sent = written == ssize_t(size);
    }
    close(fd);
    return sent;
}

void InstanceGuard::Listen() {
    if (Listening()) return;
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), address)) return;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    // A socket left behind is a crashed show's, or one that did not end when asked.
    unlink(address.sun_path);
    struct stat made {};
    // The folder is the user's alone; the socket is made the owner's alone too, and each
    // peer's user is checked when it connects.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(address.sun_path, S_IRWXU) != 0 || listen(fd, kBacklog) != 0 || stat(address.sun_path, &made) != 0) {
        close(fd);
        return;
    }
    ServerFd = fd;
    SocketDevice = made.st_dev;
    SocketInode = made.st_ino;
    ServerNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(ServerNotifier, &QSocketNotifier::activated, this, &InstanceGuard::OnNewConnection);
}

void InstanceGuard::StopListening() {
    while (!Peers.empty()) ClosePeer(Peers.back().get());
    if (ServerFd < 0) return;
    delete ServerNotifier;
    ServerNotifier = nullptr;
    close(ServerFd);
    ServerFd = -1;
    const QByteArray path = QFile::encodeName(SocketPath());
    struct stat now {};
    if (stat(path.constData(), &now) == 0 && now.st_dev == SocketDevice && now.st_ino == SocketInode)
        unlink(path.constData());
}

void InstanceGuard::OnNewConnection() {
    for (;;) {
        const int fd = accept4(ServerFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // none waiting (or out of descriptors: tried again when it is readable)
        }
        if (!PeerIsSameUser(fd)) {
            close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->Fd = fd;
        peer->Notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        Peer* raw = peer.get();
        connect(peer->Notifier, &QSocketNotifier::activated, this, [this, raw] { OnPeerReadable(raw); });
        Peers.push_back(std::move(peer));
        OnPeerReadable(raw);
    }
}

void InstanceGuard::OnPeerReadable(Peer* peer) {
    char buffer[256];
    bool ended = false;
    for (;;) {
        const ssize_t got = read(peer->Fd, buffer, sizeof buffer);
        if (got > 0) {
            peer->Pending.append(buffer, qsizetype(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // Nothing more for now, or the peer has gone (or failed).
        ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    int requests = 0;
    qsizetype start = 0;
    for (qsizetype end; (end = peer->Pending.indexOf('\n', start)) >= 0; start = end + 1) {
        if (peer->Pending.sliced(start, end + 1 - start) == kEndRequest) ++requests;
    }
    peer->Pending.remove(0, start);
    if (peer->Pending.size() > kMaxLineBytes) ended = true;
    // Closed before telling: a slot connected to the request may end this guard.
    if (ended) ClosePeer(peer);
    const QPointer<InstanceGuard> self(this);
    for (int i = 0; i < requests && self; ++i) emit EndRequested();
}

void InstanceGuard::ClosePeer(Peer* peer) {
    for (auto it = Peers.begin(); it != Peers.end(); ++it) {
        if (it->get() != peer) continue;
        // It may be the notifier whose signal is being handled.
        peer->Notifier->setEnabled(false);
        peer->Notifier->deleteLater();
        close(peer->Fd);
        Peers.erase(it);
        return;
    }
}
