// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IWindowCloser.h"

#include <QList>
#include <QString>
#include <cstdint>

struct _XDisplay;

// Top-level client windows of the X display named by $DISPLAY (X11 and XWayland).
// Without a display every search finds nothing.
class X11WindowCloser : public IWindowCloser {
public:
    X11WindowCloser();
    ~X11WindowCloser() override;
    X11WindowCloser(const X11WindowCloser&) = delete;
    X11WindowCloser& operator=(const X11WindowCloser&) = delete;

    // Matches the class part of WM_CLASS and the title (_NET_WM_NAME, else WM_NAME).
    // Front-most window first.
    std::uint64_t findWindow(const QString& className, const QString& title) override;
    // Sends WM_DELETE_WINDOW to a window that takes it, then waits up to closeWaitMs for
    // the window to be destroyed. True when it went. A window that does not take the
    // request is left alone.
    bool closeWindow(std::uint64_t window) override;

    static constexpr int closeWaitMs = 2000;

private:
    bool connect();
    QList<unsigned long> clientWindows();
    QList<unsigned long> managedClientList();
    QList<unsigned long> clientsFromTree();
    unsigned long findClient(unsigned long window, int depth);
    bool hasProperty(unsigned long window, unsigned long property);
    QString className(unsigned long window);
    QString title(unsigned long window);
    bool windowExists(unsigned long window);

    _XDisplay* m_display = nullptr;
    bool m_triedDisplay = false;
};
