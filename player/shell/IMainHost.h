// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why the main window is asked to close; every request runs the same closing sequence.
enum class CloseRequest {
    User,        // the window's close button, a menu, the window manager
    RestartApp,  // the program starts itself again once closed
};

// What the modules that drive the main window ask of the window itself.
class IMainHost {
public:
    virtual ~IMainHost() = default;
    virtual void ResetMenuHighlight() = 0;
    virtual void ShowProxyDialog() = 0;
    virtual void Close(CloseRequest request) = 0;
    virtual void CheckForUpdate() = 0;
    // Into the notification area (or the taskbar when there is none), and back.
    virtual void Minimise() = 0;
    virtual void Restore() = 0;
    virtual void Beep() = 0;
    virtual void ShowOpenUrlDialog() = 0;
    virtual void ShowAboutDialog() = 0;
};
