// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/BurstTrim.h"

#include <cstring>

QByteArray BurstTrim::pass()
{
    m_looking = false;
    m_heard = QByteArray();
    m_candidates.clear();
    return std::exchange(m_pending, QByteArray());
}

QByteArray BurstTrim::feed(const QByteArray& audio)
{
    if (!m_looking)
        return audio;
    if (m_heard.size() < kProbe)
        return pass() + audio;
    m_pending += audio;
    if (m_pending.size() < kProbe)
        return {};
    if (m_candidates.isEmpty()) {
        const QByteArray probe = m_pending.left(kProbe);
        for (qsizetype at = m_heard.lastIndexOf(probe); at >= 0; at = at > 0 ? m_heard.lastIndexOf(probe, at - 1) : -1)
            m_candidates.append(at);
        if (m_candidates.isEmpty())
            return pass();
    }
    // The shortest overlap that runs to the end of what was heard: on audio that repeats
    // itself (silence, a loop) a longer one could not be told from new audio.
    while (!m_candidates.isEmpty()) {
        const qsizetype at = m_candidates.first();
        const qsizetype overlap = m_heard.size() - at;
        const qsizetype known = qMin(overlap, m_pending.size());
        if (std::memcmp(m_heard.constData() + at, m_pending.constData(), static_cast<size_t>(known)) != 0) {
            m_candidates.removeFirst();
            continue;
        }
        if (known < overlap)
            return {};   // the same so far: wait for the rest
        m_dropped += overlap;
        m_pending.remove(0, overlap);
        return pass();
    }
    return pass();
}

QByteArray BurstTrim::finish()
{
    return m_looking ? pass() : QByteArray();
}
