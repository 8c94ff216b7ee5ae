// SPDX-License-Identifier: GPL-3.0-or-later
// A top-level X11 window of a given class and title, for the window closer's tests.
//   closer_test_window --class C [--instance I] [--title T] [--legacy-title]
//                      [--ignore-close] [--no-delete-protocol] [--log FILE] [--tag TAG]
// Prints the window id (decimal) on one line once the window is mapped. On
// WM_DELETE_WINDOW it appends its tag to the log file and exits, unless told to ignore
// the request. It ends by itself after a minute so that no test leaves it behind.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

int main(int argc, char** argv)
{
    std::string cls = "TestClass", instance = "testinstance", title, log, tag;
    bool hasTitle = false, legacyTitle = false, ignoreClose = false, offerDelete = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 < argc) out = argv[++i];
        };
        if (a == "--class") value(cls);
        else if (a == "--instance") value(instance);
        else if (a == "--title") { value(title); hasTitle = true; }
        else if (a == "--legacy-title") legacyTitle = true;
        else if (a == "--ignore-close") ignoreClose = true;
        else if (a == "--no-delete-protocol") offerDelete = false;
        else if (a == "--log") value(log);
        else if (a == "--tag") value(tag);
    }
    if (tag.empty()) tag = cls + "/" + title;

    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, 120, 80, 1,
                                              BlackPixel(display, screen), WhitePixel(display, screen));

    std::string classHint = instance + '\0' + cls + '\0';
    XChangeProperty(display, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(classHint.data()), static_cast<int>(classHint.size()));
    if (hasTitle) {
        // The legacy form is WM_NAME alone in Latin-1; the usual form sets both.
        if (legacyTitle) {
            XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        } else {
            const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
            const std::string other = "stale " + title;
            XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(other.data()), static_cast<int>(other.size()));
        }
    }
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    if (offerDelete) XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", static_cast<unsigned long>(window));
    std::fflush(stdout);

    const time_t started = time(nullptr);
    while (time(nullptr) - started < 60) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != protocols
                || static_cast<Atom>(event.xclient.data.l[0]) != deleteWindow)
                continue;
            if (!log.empty()) {
                if (FILE* f = std::fopen(log.c_str(), "a")) {
                    std::fprintf(f, "%s\n", tag.c_str());
                    std::fclose(f);
                }
            }
            if (ignoreClose) continue;
            XDestroyWindow(display, window);
            XCloseDisplay(display);
            return 0;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 200);
    }
    XCloseDisplay(display);
    return 1;
}
