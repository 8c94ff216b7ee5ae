#include "platform/linux/mediaplayer/BurstTrim.h"

QByteArray BurstTrim::feed(const QByteArray& audio)
{
    QByteArray data = audio;
    if (m_stage == Stage::Looking) {
        if (m_heard.size() < kProbe) {
            m_stage = Stage::Passing;
        } else {
            m_pending += audio;
            if (m_pending.size() < kProbe)
                return {};
            // The latest place wins: a station may well send the same bytes twice.
            const qsizetype at = m_heard.lastIndexOf(m_pending.left(kProbe));
            data = std::exchange(m_pending, QByteArray());
            if (at < 0) {
                m_stage = Stage::Passing;
            } else {
                m_stage = Stage::Dropping;
                m_matchAt = at;
            }
        }
    }
    if (m_stage == Stage::Dropping) {
        qsizetype same = 0;
        while (same < data.size() && m_matchAt < m_heard.size() && data[same] == m_heard[m_matchAt]) {
            ++same;
            ++m_matchAt;
        }
        m_dropped += same;
        data.remove(0, same);
        // Past the end of what was heard, or no longer the same: all new from here on.
        if (m_matchAt == m_heard.size() || !data.isEmpty()) {
            m_stage = Stage::Passing;
            m_heard.clear();
        }
    }
    return data;
}
