// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class ITrayIcon;
class QWidget;
struct AppGlobals;

// The window's icon in the notification area. blInTray follows each call, whether or
// not the desktop could show or remove the icon.
namespace modTRAYICON {
// The window's icon, with its caption as the tip (at most 63 characters).
void TrayIconAdd(ITrayIcon& tray, AppGlobals& globals, QWidget* window);
void TrayIconRemove(ITrayIcon& tray, AppGlobals& globals);
}
