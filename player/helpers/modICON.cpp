// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/helpers/modICON.h"

#include <QIcon>
#include <QWidget>

namespace modICON {

namespace {

// The owner of a window is the window its parent widget belongs to.
QWidget* topOwner(QWidget* window)
{
    QWidget* top = window;
    for (int guard = 0; guard < 1000; ++guard) {
        QWidget* parent = top->parentWidget();
        if (!parent) break;
        top = parent->window();
    }
    return top;
}

} // namespace

void SetWindowIcons(QWidget* window, IResources& resources, const QString& iconName, VBool alsoTopOwner)
{
    if (!window) return;
    const QIcon icon = resources.icon(iconName);
    if (alsoTopOwner != 0) {
        QWidget* top = topOwner(window);
        if (top != window) top->setWindowIcon(icon);
    }
    window->setWindowIcon(icon);
}

} // namespace modICON
