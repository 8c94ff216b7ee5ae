// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QWebEngineView>
#include <functional>

// The view of the browser control: asks before it opens its context menu.
class BrowserView : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;
    // Returns false to keep the context menu closed.
    void setContextMenuHandler(std::function<bool()> handler) { m_contextMenuHandler = std::move(handler); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::function<bool()> m_contextMenuHandler;
};
