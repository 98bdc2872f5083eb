// The height of the X screen in device pixels, asked of the X server over a connection of
// its own before the program's window system is up: what the show window will cover when
// the display has one monitor (with several, a guess that the first read's check turns
// down when it is wrong). 0 when the program will not run on X11 (Wayland, another
// platform asked for) or there is no X server.
#pragma once

int X11ScreenHeight();
// Whether Qt will choose its X11 platform (from the environment, as Qt does).
bool QtWillUseX11();
