// SPDX-License-Identifier: GPL-3.0-or-later
/* Launch to first paint, timed from outside: starts a program, finds its window by name
 * on the X display, and samples one line of pixels across an area of it until that line
 * shows the expected page colour on most of its width. Says when that happened and
 * how often the area was white (an empty browser) before it.
 *
 *   paint_watch <window name> <x> <y> <width> <rrggbb> <timeout ms> -- <program> [args...]
 *
 * Prints: "RESULT painted <ms> window <ms> white <frames> samples <n>", or exits 1. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <fcntl.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static Window find(Display* d, Window w, const char* name)
{
    char* title = NULL;
    if (XFetchName(d, w, &title) && title) {
        const int match = strcmp(title, name) == 0;
        XFree(title);
        if (match) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
        }
    }
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = find(d, kids[i], name);
        if (kids) XFree(kids);
    }
    return found;
}

static int near(unsigned long p, int r, int g, int b, int slack)
{
    const int pr = (p >> 16) & 0xff, pg = (p >> 8) & 0xff, pb = p & 0xff;
    return abs(pr - r) <= slack && abs(pg - g) <= slack && abs(pb - b) <= slack;
}

static int ignore_errors(Display* d, XErrorEvent* e) { (void)d; (void)e; return 0; }

int main(int argc, char** argv)
{
    if (argc < 9 || strcmp(argv[7], "--") != 0) {
        fprintf(stderr, "usage: paint_watch <name> <x> <y> <width> <rrggbb> <timeout ms> -- <program> [args...]\n");
        return 2;
    }
    const char* name = argv[1];
    const int x = atoi(argv[2]), y = atoi(argv[3]), width = atoi(argv[4]);
    const unsigned long colour = strtoul(argv[5], NULL, 16);
    const int r = (colour >> 16) & 0xff, g = (colour >> 8) & 0xff, b = colour & 0xff;
    const double timeout = atof(argv[6]);
    Display* d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "paint_watch: no display\n"); return 1; }
    XSetErrorHandler(ignore_errors);

    const double t0 = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        /* Not our output: whoever reads ours waits for its end. */
        const char* log = getenv("PAINT_WATCH_LOG");
        const int fd = open(log ? log : "/dev/null", O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) { dup2(fd, 1); dup2(fd, 2); close(fd); }
        execvp(argv[8], argv + 8);
        _exit(127);
    }
    Window w = 0;
    double shown = -1;
    int white = 0, samples = 0;
    while (now_ms() - t0 < timeout) {
        if (!w) {
            w = find(d, DefaultRootWindow(d), name);
            if (w) shown = now_ms() - t0;
            else { usleep(2000); continue; }
        }
        XImage* img = XGetImage(d, w, x, y, (unsigned)width, 1, AllPlanes, ZPixmap);
        if (!img) { usleep(2000); continue; }
        int page = 0, light = 0;
        for (int i = 0; i < width; ++i) {
            const unsigned long p = XGetPixel(img, i, 0);
            if (near(p, r, g, b, 3)) ++page;
            if (near(p, 0xff, 0xff, 0xff, 10)) ++light;
        }
        XDestroyImage(img);
        ++samples;
        if (page * 10 >= width * 6) {
            printf("RESULT painted %.1f window %.1f white %d samples %d\n", now_ms() - t0, shown, white, samples);
            fflush(stdout);
            XCloseDisplay(d);
            return 0;
        }
        if (light * 10 >= width * 9) ++white;
        usleep(1000);
    }
    fprintf(stderr, "paint_watch: no paint within %.0f ms (window %s)\n", timeout, w ? "found" : "not found");
    kill(child, SIGTERM);
    XCloseDisplay(d);
    return 1;
}
