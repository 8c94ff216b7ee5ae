// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IWindowCloser.h"

#include <QList>
#include <QString>
#include <cstdint>

// A desktop of top-level windows held in a list, front window first. findWindow matches
// the way the real one does (whole text, case ignored, empty matches any) and takes the
// first match; closeWindow removes the window unless it was marked to ignore the request.
class FakeWindowCloser : public IWindowCloser {
public:
    struct Window {
        std::uint64_t id = 0;
        QString className;
        QString title;
        bool ignoresClose = false;
    };
    struct Query {
        QString className;
        QString title;
        bool operator==(const Query& o) const { return className == o.className && title == o.title; }
    };

    std::uint64_t addWindow(const QString& className, const QString& title, bool ignoresClose = false)
    {
        const std::uint64_t id = ++lastId;
        windows.append(Window{id, className, title, ignoresClose});
        return id;
    }

    std::uint64_t findWindow(const QString& className, const QString& title) override
    {
        queries.append(Query{className, title});
        for (const Window& w : windows) {
            if (matches(className, w.className) && matches(title, w.title)) return w.id;
        }
        return 0;
    }

    bool closeWindow(std::uint64_t window) override
    {
        closeRequests.append(window);
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (windows[i].id != window) continue;
            if (windows[i].ignoresClose) return false;
            closed.append(windows[i]);
            windows.removeAt(i);
            return true;
        }
        return false;
    }

    bool isOpen(std::uint64_t window) const
    {
        for (const Window& w : windows) {
            if (w.id == window) return true;
        }
        return false;
    }

    QList<Window> windows;          // still open, front first
    QList<Window> closed;           // in the order they went
    QList<Query> queries;           // every findWindow call
    QList<std::uint64_t> closeRequests;
    std::uint64_t lastId = 0x1000;

private:
    static bool matches(const QString& wanted, const QString& have)
    {
        return wanted.isEmpty() || wanted.compare(have, Qt::CaseInsensitive) == 0;
    }
};
