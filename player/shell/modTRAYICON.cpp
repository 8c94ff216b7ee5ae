// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/shell/modTRAYICON.h"

#include "platform/ITrayIcon.h"
#include "player/core/AppGlobals.h"

#include <QWidget>

namespace modTRAYICON {

void TrayIconAdd(ITrayIcon& tray, AppGlobals& globals, QWidget* window)
{
    tray.add(window->windowIcon(), window->windowTitle().left(63));
    globals.blInTray = vbTrue;
}

void TrayIconRemove(ITrayIcon& tray, AppGlobals& globals)
{
    tray.remove();
    globals.blInTray = vbFalse;
}

}
