// brisulocal.so: the local socket of the single instance (local_channel.h).
#include <sys/socket.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <memory>

#include "local_channel.h"

namespace {
constexpr char kEndRequest[] = "end\n";

// The socket's permissions keep other users out; the peer's credentials make sure.
bool PeerIsSameUser(QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
    return peer.uid == getuid();
}

class ServerChannel : public LocalChannel {
public:
    ~ServerChannel() override { Close(true); }

    bool Listen(const QString& path, std::function<void()> endRequested) override {
        if (Listening()) return true;
        EndRequested = std::move(endRequested);
        if (!Server) {
            Server = std::make_unique<QLocalServer>();
            Server->setSocketOptions(QLocalServer::UserAccessOption);
            QObject::connect(Server.get(), &QLocalServer::newConnection, &Context, [this] { OnNewConnection(); });
        }
        // A socket left behind is a crashed show's, or one that did not end when asked.
        QLocalServer::removeServer(path);
        return Server->listen(path);
    }

    bool Listening() const override { return Server && Server->isListening(); }

    void Close(bool removeSocket) override {
        if (!Server) return;
        if (removeSocket) {
            Server.reset();
        } else {
            // Closing a server removes whatever file is at its path: the process's end
            // closes this one's descriptor instead.
            (void)Server.release();
        }
    }

    bool AskToEnd(const QString& path, int timeoutMs) override {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(timeoutMs)) return false;
        socket.write(kEndRequest);
        const bool sent = socket.waitForBytesWritten(timeoutMs);
        socket.disconnectFromServer();
        return sent;
    }

private:
    void OnNewConnection() {
        while (QLocalSocket* socket = Server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!PeerIsSameUser(*socket)) {
                socket->abort();
                continue;
            }
            auto read = [this, socket] {
                while (socket->canReadLine()) {
                    if (socket->readLine() == kEndRequest && EndRequested) EndRequested();
                }
                // A peer that sends anything but short lines is not one of ours.
                if (socket->bytesAvailable() > 64) socket->abort();
            };
            QObject::connect(socket, &QLocalSocket::readyRead, &Context, read);
            read();
        }
    }

    // What the server and its peers tell this channel goes with it (a server left open
    // outlives it).
    QObject Context;
    std::unique_ptr<QLocalServer> Server;
    std::function<void()> EndRequested;
};
}  // namespace

extern "C" __attribute__((visibility("default"))) LocalChannel* BrisuMakeLocalChannel(uint32_t version) {
    return version == kLocalChannelVersion ? new ServerChannel : nullptr;
}
