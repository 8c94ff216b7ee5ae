// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QString>
#include <QtGlobal>

// Stream titles by the place in the stream where each begins (a byte offset, or a time),
// so that the title told is the one of what plays at a given place, not of what arrived
// last. Places only grow; the play point moves forward, jumps ahead (to the live edge),
// or skips what was dropped unheard, and is never behind a title already passed.
class TitleQueue {
public:
    static constexpr qsizetype kMaxPending = 256;   // titles ahead of the play point

    // A title that begins at place at. One at or before a title still pending replaces
    // it and those after it (the stream was cut back there).
    void add(qint64 at, const QString& title);
    // The play point is at `at` (or has skipped to it): true when the title there
    // differs from the one before; title() tells it.
    bool reach(qint64 at);
    // Every pending title counts as passed (the play point jumped to the newest place).
    bool reachEnd();
    QString title() const { return m_current; }
    qint64 playPoint() const { return m_point; }
    qsizetype pending() const { return m_pending.size(); }
    // The titles passed on the way to `at` (oldest first), taken from the queue; the
    // last of them is the one at `at`.
    struct Entry {
        qint64 at;
        QString title;
    };
    QList<Entry> takeUpTo(qint64 at);
    void clear();

private:
    QList<Entry> m_pending;
    QString m_current;
    qint64 m_point = 0;
};
