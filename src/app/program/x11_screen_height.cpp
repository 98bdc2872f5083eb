/*
 * Asks the X server for the default screen's height over a short-lived XCB connection, once the
 * environment shows that Qt will pick X11.
 */
#include "x11_screen_height.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

// Qt's own choice of platform: the one asked for, else Wayland in a Wayland session, else X11.
bool QtWillUseX11() {
    if (!Env("DISPLAY")) return false;
    // Only the first three characters count: "xcb;wayland" passes, "wayland;xcb" does not.
    if (const char* asked = Env("QT_QPA_PLATFORM")) return std::strncmp(asked, "xcb", 3) == 0;
    const char* session = Env("XDG_SESSION_TYPE");
    return !(Env("WAYLAND_DISPLAY") && session && std::strcmp(session, "wayland") == 0);
}

int X11ScreenHeight() {
    if (!QtWillUseX11()) return 0;
    int number = 0;
    // xcb_connect returns an object even on failure, hence the separate error check and the
    // disconnect on both paths.
    xcb_connection_t* connection = xcb_connect(nullptr, &number);
    int height = 0;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Number 1 steps once, to the second screen; a number past the last leaves rem at 0 and
        // the height 0.
        for (int i = 0; screen.rem > 0 && i < number; ++i) xcb_screen_next(&screen);
        if (screen.rem > 0) height = screen.data->height_in_pixels;
    }
    xcb_disconnect(connection);
    return height;
}
