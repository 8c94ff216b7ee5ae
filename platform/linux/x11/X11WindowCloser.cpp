// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/x11/X11WindowCloser.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <poll.h>

namespace {

// Windows come and go while we look at them; a request about one that has gone must not
// end the program, so protocol errors are ignored and each call checks its own result.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// How deep below a frame of the window manager the client window is looked for.
constexpr int maxClientDepth = 4;
// More clients than this in one property is taken as a broken property.
constexpr unsigned long maxWindowsInList = 65536;

struct XFreeDeleter {
    void operator()(void* p) const
    {
        if (p) XFree(p);
    }
};

// A window-list property (type WINDOW, format 32) of a window.
QList<unsigned long> windowListProperty(Display* display, Window window, Atom property)
{
    QList<unsigned long> windows;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, maxWindowsInList, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success)
        return windows;
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (type != XA_WINDOW || format != 32 || !data) return windows;
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) windows.append(ids[i]);
    return windows;
}

bool sameText(const QString& wanted, const QString& have)
{
    return wanted.isEmpty() || wanted.compare(have, Qt::CaseInsensitive) == 0;
}

} // namespace

X11WindowCloser::X11WindowCloser() = default;

// The display is opened on first need: a run that closes nothing never connects.
bool X11WindowCloser::connect()
{
    if (m_display) return true;
    if (m_triedDisplay) return false;
    m_triedDisplay = true;
    m_display = XOpenDisplay(nullptr);
    if (m_display) XSetErrorHandler(ignoreXError);
    return m_display != nullptr;
}

X11WindowCloser::~X11WindowCloser()
{
    if (m_display) XCloseDisplay(m_display);
}

std::uint64_t X11WindowCloser::findWindow(const QString& wantedClass, const QString& wantedTitle)
{
    if (!connect()) return 0;
    for (unsigned long window : clientWindows()) {
        if (!sameText(wantedClass, className(window))) continue;
        if (!sameText(wantedTitle, title(window))) continue;
        return window;
    }
    return 0;
}

QList<unsigned long> X11WindowCloser::clientWindows()
{
    QList<unsigned long> clients = managedClientList();
    if (clients.isEmpty()) clients = clientsFromTree();
    return clients;
}

// The window manager's list of its clients, front-most first; empty when no window
// manager that keeps one is running.
QList<unsigned long> X11WindowCloser::managedClientList()
{
    Display* display = m_display;
    const Window root = DefaultRootWindow(display);
    // The list is trusted only while the manager that wrote it is alive.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const QList<unsigned long> checkOnRoot = windowListProperty(display, root, check);
    if (checkOnRoot.size() != 1) return {};
    const QList<unsigned long> checkOnChild = windowListProperty(display, checkOnRoot[0], check);
    if (checkOnChild.size() != 1 || checkOnChild[0] != checkOnRoot[0]) return {};

    QList<unsigned long> clients =
        windowListProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False));
    if (clients.isEmpty()) clients = windowListProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False));
    // Both lists run from the bottom of the stack (or the oldest window) up.
    std::reverse(clients.begin(), clients.end());
    return clients;
}

// Without such a list: the children of the root, front-most first, each taken as its
// client window (the one that carries WM_STATE) or, where no manager set WM_STATE, as
// itself.
QList<unsigned long> X11WindowCloser::clientsFromTree()
{
    QList<unsigned long> clients;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children, &count)) return clients;
    std::unique_ptr<Window, XFreeDeleter> owned(children);
    for (unsigned int i = count; i > 0; --i) {
        const Window top = children[i - 1];
        const unsigned long client = findClient(top, 0);
        clients.append(client ? client : top);
    }
    return clients;
}

unsigned long X11WindowCloser::findClient(unsigned long window, int depth)
{
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    if (hasProperty(window, wmState)) return window;
    if (depth >= maxClientDepth) return 0;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, window, &rootReturn, &parent, &children, &count)) return 0;
    std::unique_ptr<Window, XFreeDeleter> owned(children);
    for (unsigned int i = count; i > 0; --i) {
        if (const unsigned long client = findClient(children[i - 1], depth + 1)) return client;
    }
    return 0;
}

bool X11WindowCloser::hasProperty(unsigned long window, unsigned long property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(m_display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                          &count, &after, &data);
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    return status == Success && type != None;
}

QString X11WindowCloser::className(unsigned long window)
{
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(m_display, window, &hint)) return QString();
    std::unique_ptr<char, XFreeDeleter> name(hint.res_name);
    std::unique_ptr<char, XFreeDeleter> cls(hint.res_class);
    return cls ? QString::fromUtf8(cls.get()) : QString();
}

QString X11WindowCloser::title(unsigned long window)
{
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False), 0, 65536, False, utf8,
                           &type, &format, &count, &after, &data) == Success) {
        std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        if (type == utf8 && format == 8 && data)
            return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    }

    XTextProperty text{nullptr, None, 0, 0};
    if (!XGetWMName(m_display, window, &text)) return QString();
    std::unique_ptr<unsigned char, XFreeDeleter> value(text.value);
    if (!text.value || text.format != 8) return QString();
    if (text.encoding == XA_STRING)
        return QString::fromLatin1(reinterpret_cast<const char*>(text.value), static_cast<qsizetype>(text.nitems));
    if (text.encoding == utf8)
        return QString::fromUtf8(reinterpret_cast<const char*>(text.value), static_cast<qsizetype>(text.nitems));
    char** list = nullptr;
    int parts = 0;
    QString result;
    if (Xutf8TextPropertyToTextList(m_display, &text, &list, &parts) >= Success && list) {
        for (int i = 0; i < parts; ++i) result += QString::fromUtf8(list[i]);
    }
    if (list) XFreeStringList(list);
    return result;
}

bool X11WindowCloser::windowExists(unsigned long window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) != 0;
}

bool X11WindowCloser::closeWindow(std::uint64_t id)
{
    if (id == 0 || !connect()) return false;
    const Window window = static_cast<Window>(id);
    const Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);

    Atom* offered = nullptr;
    int offeredCount = 0;
    bool takesDelete = false;
    if (XGetWMProtocols(m_display, window, &offered, &offeredCount)) {
        takesDelete = std::find(offered, offered + offeredCount, deleteWindow) != offered + offeredCount;
        XFree(offered);
    }
    if (!takesDelete) return false;

    // Listen for the window's end before asking, so the answer cannot slip past.
    XSelectInput(m_display, window, StructureNotifyMask);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = protocols;
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(deleteWindow);
    request.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &request);
    XSync(m_display, False);
    if (!windowExists(window)) return true;

    QElapsedTimer waited;
    waited.start();
    bool gone = false;
    while (!gone) {
        while (!gone && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            gone = event.type == DestroyNotify && event.xdestroywindow.window == window;
        }
        const qint64 left = closeWaitMs - waited.elapsed();
        if (gone || left <= 0) break;
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(std::min<qint64>(left, 100)));
        // The window may have gone before we listened; look now and then.
        if (!windowExists(window)) gone = true;
    }
    if (!gone) XSelectInput(m_display, window, NoEventMask);
    XSync(m_display, False);
    return gone;
}
