// Holds off the screen saver and display power-off while a show runs, through the
// desktop's org.freedesktop.ScreenSaver service on the session bus. Where there is no
// session bus or no such service, nothing happens.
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
    bool Held() const { return HeldCookie != 0; }

private:
    uint32_t HeldCookie = 0;
};
