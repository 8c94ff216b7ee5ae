// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/TitleQueue.h"

void TitleQueue::add(qint64 at, const QString& title)
{
    while (!m_pending.isEmpty() && m_pending.last().at >= at)
        m_pending.removeLast();
    // A station that changes its title faster than anyone listens: the oldest pending go
    // first, the play point takes the newest of them once it gets there.
    if (m_pending.size() >= kMaxPending)
        m_pending.removeFirst();
    m_pending.append(Entry{at, title});
}

QList<TitleQueue::Entry> TitleQueue::takeUpTo(qint64 at)
{
    QList<Entry> passed;
    qsizetype n = 0;
    while (n < m_pending.size() && m_pending[n].at <= at)
        ++n;
    passed = m_pending.first(n);
    m_pending.remove(0, n);
    if (at > m_point)
        m_point = at;
    return passed;
}

bool TitleQueue::reach(qint64 at)
{
    const QList<Entry> passed = takeUpTo(at);
    if (passed.isEmpty() || passed.last().title == m_current)
        return false;
    m_current = passed.last().title;
    return true;
}

bool TitleQueue::reachEnd()
{
    if (m_pending.isEmpty())
        return false;
    return reach(m_pending.last().at);
}

void TitleQueue::clear()
{
    m_pending.clear();
    m_current.clear();
    m_point = 0;
}
