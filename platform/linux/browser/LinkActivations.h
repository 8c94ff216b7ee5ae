// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>

// Which links the user has just activated, as a script of the application's own world
// reports them: a click the engine marks as trusted (a mouse button, a key, the
// accessibility interface) on a link. The page's own scripts can neither make such a
// click nor forge the report, which carries a secret of this process that only that
// script knows.
class LinkActivations {
public:
    // A report counts for this long after it arrived.
    static constexpr std::chrono::milliseconds lifetime{1000};

    LinkActivations();

    // The script to run in every frame, in the application's world, from the document's
    // creation on.
    QString scriptSource() const;
    // Takes a console message: true when it was a report of that script (then recorded).
    bool takeMessage(const QString& message);
    // Whether the user activated a link to this address within the lifetime; each
    // activation answers one navigation only.
    bool take(const QUrl& address);

private:
    struct Activation {
        QString address;
        std::chrono::steady_clock::time_point at;
    };
    void dropExpired();

    QString m_marker;
    std::deque<Activation> m_recent;
};
