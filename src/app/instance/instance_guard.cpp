#include "instance_guard.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "local_channel.h"
#include "program_folder.h"

namespace {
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

// The plug-in stays loaded for the process's life: a passed-over show's server outlives
// its channel.
std::unique_ptr<LocalChannel> LoadChannel() {
    static void* const library = dlopen((ProgramFolder() + kLocalChannelPlugin).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    const auto make = reinterpret_cast<MakeLocalChannelFunction>(dlsym(library, kMakeLocalChannel));
    return std::unique_ptr<LocalChannel>(make ? make(kLocalChannelVersion) : nullptr);
}
}  // namespace

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {}

InstanceGuard::~InstanceGuard() {
    // The server goes before the lock: once the lock is free a new show may listen at the
    // same path, and closing a server removes whatever file is there. A show that was
    // passed over (its socket already replaced by a newer show's) leaves the server open
    // for the process's end to close, so the newer show stays reachable.
    if (Channel) {
        Channel->Close(SocketFileIsOurs());
        Channel.reset();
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
bool InstanceGuard::Listening() const { return Channel && Channel->Listening(); }

namespace {
std::unique_ptr<QLockFile> MakeLock() {
    auto lock = std::make_unique<QLockFile>(InstanceGuard::LockFilePath());
    // Only a dead owner's lock is stale, however old a live show's lock is.
    lock->setStaleLockTime(0);
    return lock;
}
}  // namespace

InstanceGuard::LockTry InstanceGuard::TryLockAhead() {
    return std::async(std::launch::async, [] {
        std::unique_ptr<QLockFile> lock = MakeLock();
        lock->tryLock(0);
        return lock;
    });
}

bool InstanceGuard::TryLock() {
    if (!Lock && FirstTry.valid()) Lock = FirstTry.get();
    if (!Lock) Lock = MakeLock();
    return Lock->isLocked() || Lock->tryLock(0);
}

void InstanceGuard::Acquire(int waitMs) {
    TakeLock(waitMs);
    Listen();
}

void InstanceGuard::TakeLock(int waitMs) {
    QElapsedTimer waited;
    waited.start();
    if (!TryLock()) {
        // The running show may be still starting and not listen yet: it is asked again
        // until it answers, lets its lock go, or the wait runs out.
        bool asked = false;
        while (!(asked = AskRunningShowToEnd()) && !TryLock() && waited.elapsed() < waitMs) QThread::msleep(kPollMs);
        if (asked) {
            while (!TryLock() && waited.elapsed() < waitMs) QThread::msleep(kPollMs);
        }
    }
    if (!HoldsLock() && !LockRetry) {
        LockRetry = new QTimer(this);
        connect(LockRetry, &QTimer::timeout, this, [this] {
            if (TryLock()) LockRetry->stop();
        });
        LockRetry->start(kRetryMs);
    }
}

// False when no running show answers: it is still starting, or hangs.
bool InstanceGuard::AskRunningShowToEnd() {
    if (!Channel) Channel = LoadChannel();
    return Channel && Channel->AskToEnd(SocketPath(), kConnectMs);
}

void InstanceGuard::Listen() {
    if (Listening()) return;
    if (!Channel) Channel = LoadChannel();
    if (!Channel || !Channel->Listen(SocketPath(), [this] { emit EndRequested(); })) return;
    struct stat info{};
    if (stat(QFile::encodeName(SocketPath()).constData(), &info) == 0) {
        SocketDevice = info.st_dev;
        SocketInode = info.st_ino;
    }
}
