// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;
struct MainControls;

// The window's hidden menus, which appear only as pop-ups: their items with the exact
// captions, check marks, the disabled and invisible rows, the F1 shortcut and the icon
// menu's bold default item. Filled into the controls' menu slots; what the items do is
// wired by the window.
namespace MainMenus {
void Build(MainControls& controls, QWidget* window);
}
