// SPDX-License-Identifier: GPL-3.0-or-later
// Exits 0 when the display's system tray is there (its selection has an owner), 1 when
// not, 2 without a display: what a script polls for after starting a tray.
#include <X11/Xlib.h>

#include <cstdio>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    char name[32];
    std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(display));
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, name, False)) != None;
    XCloseDisplay(display);
    return owned ? 0 : 1;
}
