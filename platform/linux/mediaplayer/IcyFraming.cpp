#include "platform/linux/mediaplayer/IcyFraming.h"

void IcySplitter::feed(const QByteArray& data, QByteArray& audio, QList<QByteArray>& blocks)
{
    if (m_interval <= 0) {
        audio += data;
        return;
    }
    if (m_audioLeft < 0)
        m_audioLeft = m_interval;
    qsizetype at = 0;
    while (at < data.size()) {
        if (m_audioLeft > 0) {
            const qsizetype take = qMin(m_audioLeft, data.size() - at);
            audio += data.mid(at, take);
            at += take;
            m_audioLeft -= take;
            continue;
        }
        if (m_blockSize < 0) {
            m_blockSize = 1 + 16 * static_cast<unsigned char>(data[at]);
            m_block.clear();
        }
        const qsizetype take = qMin(m_blockSize - m_block.size(), data.size() - at);
        m_block += data.mid(at, take);
        at += take;
        if (m_block.size() == m_blockSize) {
            if (m_blockSize > 1)
                blocks.append(m_block);
            m_blockSize = -1;
            m_audioLeft = m_interval;
        }
    }
}

QByteArray IcyJoiner::join(const QByteArray& audio)
{
    if (m_interval <= 0)
        return audio;
    QByteArray out;
    out.reserve(audio.size() + audio.size() / m_interval + 16);
    qsizetype at = 0;
    while (at < audio.size()) {
        const qsizetype take = qMin(m_interval - m_sinceBlock, audio.size() - at);
        out += audio.mid(at, take);
        at += take;
        m_sinceBlock += take;
        if (m_sinceBlock == m_interval) {
            out += m_pending.isEmpty() ? QByteArray(1, '\0') : m_pending;
            m_pending.clear();
            m_sinceBlock = 0;
        }
    }
    return out;
}
