// One show per user at a time. The running show holds a lock file in the user's runtime
// folder and listens on a local socket beside it, reachable by the same user only. A new
// start that finds the lock held asks the running show to end (as its Escape key would),
// waits for the lock a while, and starts its own show whether or not the old one has gone.
// A lock left by a crashed process is taken over at once.
//
// The socket is a plain Unix-domain socket watched by the event loop (no Qt Network: its
// library and the ones it brings cost the start-up more than the whole hand-over).
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QLockFile;
class QSocketNotifier;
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

    bool HoldsLock() const;
    bool Listening() const;

    // In the user's runtime folder, keyed on the user id.
    static QString LockFilePath();
    static QString SocketPath();

signals:
    // Another start asks this show to end.
    void EndRequested();

private:
    struct Peer;

    bool TryLock();
    static bool AskRunningShowToEnd();
    void Listen();
    void StopListening();
    void OnNewConnection();
    void OnPeerReadable(Peer* peer);
    void ClosePeer(Peer* peer);

    std::unique_ptr<QLockFile> Lock;
    int ServerFd = -1;
    // The socket file this show made, to remove at the end only if it is still that one
    // (a later show may have put its own in its place).
    dev_t SocketDevice = 0;
    ino_t SocketInode = 0;
    QSocketNotifier* ServerNotifier = nullptr;
    std::vector<std::unique_ptr<Peer>> Peers;
    QTimer* LockRetry = nullptr;
};
