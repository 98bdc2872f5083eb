// Holds off the screen saver and display power-off while a show runs, through the first
// of the desktop's services on the session bus that answers: the desktop portal's Inhibit
// (org.freedesktop.portal.Inhibit, what sandboxed and Wayland desktops offer), then
// org.freedesktop.ScreenSaver, then GNOME's org.gnome.SessionManager. Where there is no
// session bus or none of them, nothing happens.
//
// The hold is asked for without waiting: the services answer while the show goes on (a
// desktop's portal may take a while, and the first picture is not held up for it). A
// release asked for before the answer came gives the hold back as soon as it comes.
#pragma once

#include <QDBusPendingCall>
#include <QString>
#include <cstdint>
#include <memory>

class QDBusPendingCallWatcher;

class ScreenSaverInhibitor {
public:
    ScreenSaverInhibitor();
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    // Asks for the hold; the answer is taken in the event loop.
    void Inhibit(const QString& reason);
    void Release();
    // Whether a service holds it now (false while the answer has not come).
    bool Held() const { return Holder != None; }
    // Whether an answer is awaited.
    bool Asking() const { return Pending != nullptr; }

    // Which service holds it.
    enum Service { None, Portal, ScreenSaver, GnomeSession };
    Service HeldBy() const { return Holder; }

private:
    // Asks `service` (Portal, then the others in turn as each declines).
    void Ask(Service service);
    void Answered(Service service, const QDBusPendingCall& reply);

    Service Holder = None;
    bool Wanted = false;    // Inhibit asked for and not released since
    QString Reason;
    uint32_t Cookie = 0;    // ScreenSaver's and GNOME's
    QString RequestPath;    // the portal's: closing the request ends the hold
    std::unique_ptr<QDBusPendingCallWatcher> Pending;
    Service PendingService = None;
};
