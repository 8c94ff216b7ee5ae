// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/Booleans.h"
#include "platform/IResources.h"
#include <QString>

class QWidget;

// The program's icon on a window.
namespace modICON {

// Gives the window the named icon; with alsoTopOwner non-zero, first the top window of
// its owner chain as well. A missing icon leaves the windows without one.
void SetWindowIcons(QWidget* window, IResources& resources, const QString& iconName, VBool alsoTopOwner);

} // namespace modICON
