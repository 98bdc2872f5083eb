// The local socket between starts of the program (QLocalServer, QLocalSocket): in the
// plug-in brisulocal.so beside the program, so that Qt's network library and what it
// brings (Kerberos, libproxy) load only when a show first listens, after its first picture
// is on the screen, or when a start finds a running show to hand over from.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class LocalChannel {
public:
    virtual ~LocalChannel() = default;
    // Listens at `path` (removing a socket left there first) for the same user's lines;
    // `endRequested` runs, in the event loop, for each "end" line. False when it cannot.
    virtual bool Listen(const QString& path, std::function<void()> endRequested) = 0;
    virtual bool Listening() const = 0;
    // Stops listening; with `removeSocket` false the socket file is left where it is (a
    // newer show's by now).
    virtual void Close(bool removeSocket) = 0;
    // Connects to the show listening at `path` and sends it "end": false when nobody
    // answers within `timeoutMs`.
    virtual bool AskToEnd(const QString& path, int timeoutMs) = 0;
};

constexpr uint32_t kLocalChannelVersion = 1;
// The plug-in's one entry point: a new channel, or none for another version.
using MakeLocalChannelFunction = LocalChannel* (*)(uint32_t version);
constexpr char kMakeLocalChannel[] = "BrisuMakeLocalChannel";
constexpr char kLocalChannelPlugin[] = "brisulocal.so";
