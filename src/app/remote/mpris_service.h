// Remote control over MPRIS: while a show runs, the name org.mpris.MediaPlayer2.brisu on
// the session bus, with the player interfaces at /org/mpris/MediaPlayer2 (media keys, the
// desktop's media applet, phone remotes, playerctl). The name is asked for with
// replacement both ways, so that the show a second start begins takes it over from the
// one it ends. Without a session bus the show runs without it, silently.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <optional>

#include "remote_show.h"

class MprisService : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.brisu";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    explicit MprisService(RemoteShow& show, QObject* parent = nullptr);
    ~MprisService() override;

    // Puts the player on the session bus. False, with nothing said, when there is no bus
    // or the name cannot be had.
    bool Start();
    // Gives the name up and leaves the bus (the show has ended).
    void Stop();
    bool IsOnBus() const { return OnBus; }

    // Compares the show's state with what the bus was last told and signals the changes
    // (PropertiesChanged). Cheap: call it whenever the show may have moved.
    void Refresh();

    RemoteShow& Show() { return Target; }
    // For the adaptors: the call being answered fails with this D-Bus error.
    void RefuseCall(const QString& name, const QString& message);

private:
    RemoteShow& Target;
    bool OnBus = false;
    std::optional<RemoteShowState> Told;  // what PropertiesChanged last reported
};

// Whether a session bus is known (its address in the environment, or the user's bus socket
// in XDG_RUNTIME_DIR). Asking Qt for the bus without one could start a bus daemon.
bool SessionBusKnown();
