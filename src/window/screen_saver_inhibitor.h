// Holds off the screen saver and display power-off while a show runs, through the first
// of the desktop's services on the session bus that answers: the desktop portal's Inhibit
// (org.freedesktop.portal.Inhibit, what sandboxed and Wayland desktops offer), then
// org.freedesktop.ScreenSaver, then GNOME's org.gnome.SessionManager. Where there is no
// session bus or none of them, nothing happens.
#pragma once

#include <QString>
#include <cstdint>

class ScreenSaverInhibitor {
public:
    ScreenSaverInhibitor() = default;
    ~ScreenSaverInhibitor() { Release(); }
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    void Inhibit(const QString& reason);
    void Release();
    bool Held() const { return Holder != None; }

    // Which service holds it.
    enum Service { None, Portal, ScreenSaver, GnomeSession };
    Service HeldBy() const { return Holder; }

private:
    Service Holder = None;
    uint32_t Cookie = 0;    // ScreenSaver's and GNOME's
    QString RequestPath;    // the portal's: closing the request ends the hold
};
