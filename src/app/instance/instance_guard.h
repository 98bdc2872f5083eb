// One show per user at a time. The running show holds a lock file in the user's runtime
// folder and listens on a local socket beside it, reachable by the same user only. A new
// start that finds the lock held asks the running show to end (as its Escape key would),
// asking again while that show is still starting and does not listen yet, waits for the
// lock a while, and starts its own show whether or not the old one has gone. A lock left
// by a crashed process is taken over at once. The socket's side is in a plug-in
// (local_channel.h), loaded when it is first needed.
#pragma once

#include <QObject>
#include <QString>
#include <future>
#include <memory>

class LocalChannel;
class QLockFile;
class QTimer;

class InstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit InstanceGuard(QObject* parent = nullptr);
    ~InstanceGuard() override;

    // Takes the lock, handing over from a running show first: asks it to end and waits up
    // to `waitMs` for its lock. Then listens for later starts. Never fails: without the lock
    // the show still runs, and takes the lock as soon as the old show lets it go.
    void Acquire(int waitMs = 5000);
    // The same in two halves: the lock (and the hand-over) first, the listening later
    // (the show listens once its first picture is on the screen).
    void TakeLock(int waitMs = 5000);
    // The first try for the lock made on a thread of its own (its file is written through
    // to the disk, which may take a while), from the program's first moment, before the
    // application object exists; TakeLock goes on from it when given it.
    using LockTry = std::future<std::unique_ptr<QLockFile>>;
    static LockTry TryLockAhead();
    void UseLockTry(LockTry first) { FirstTry = std::move(first); }
    void Listen();

    bool HoldsLock() const;
    bool Listening() const;

    // In the user's runtime folder, keyed on the user id.
    static QString LockFilePath();
    static QString SocketPath();

signals:
    // Another start asks this show to end.
    void EndRequested();

private:
    bool TryLock();
    bool AskRunningShowToEnd();
    bool SocketFileIsOurs() const;

    std::unique_ptr<QLockFile> Lock;
    LockTry FirstTry;
    std::unique_ptr<LocalChannel> Channel;
    // The socket file this show made, by device and inode: a newer show that was not
    // willing to wait replaces it with its own at the same path.
    unsigned long long SocketDevice = 0;
    unsigned long long SocketInode = 0;
    QTimer* LockRetry = nullptr;
};
