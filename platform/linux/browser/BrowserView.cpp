// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/BrowserView.h"
#include <QContextMenuEvent>

void BrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_contextMenuHandler && !m_contextMenuHandler()) {
        event->accept();
        return;
    }
    QWebEngineView::contextMenuEvent(event);
}
