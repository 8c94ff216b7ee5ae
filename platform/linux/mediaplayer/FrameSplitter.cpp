// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/FrameSplitter.h"

namespace {

int mp3Length(const unsigned char* p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (p[1] >> 3) & 3;   // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 3;     // 1: III, 2: II, 3: I
    const int rateIndex = p[2] >> 4;
    const int srIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || srIndex == 3 || (p[3] & 3) == 2)
        return 0;
    static const int rates[5][14] = {
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},   // 1, I
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},      // 1, II
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},       // 1, III
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},      // 2/2.5, I
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},           // 2/2.5, II and III
    };
    static const int samples[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    const bool v1 = version == 3;
    const int table = v1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int kbps = rates[table][rateIndex - 1];
    const int sampleRate = samples[v1 ? 0 : (version == 2 ? 1 : 2)][srIndex];
    if (layer == 3)
        return (12 * kbps * 1000 / sampleRate + padding) * 4;
    const int factor = layer == 1 && !v1 ? 72 : 144;
    return factor * kbps * 1000 / sampleRate + padding;
}

int adtsLength(const unsigned char* p)
{
    if (p[0] != 0xFF || (p[1] & 0xF6) != 0xF0)
        return 0;
    if (((p[2] >> 2) & 0xF) > 12)
        return 0;
    const int length = ((p[3] & 3) << 11) | (p[4] << 3) | (p[5] >> 5);
    const int header = (p[1] & 1) ? 7 : 9;
    return length > header ? length : 0;
}

// What two frames of one stream share: the parts of the header that never change.
quint32 kindOf(FrameSplitter::Format format, const unsigned char* p)
{
    if (format == FrameSplitter::Format::Mp3)
        return (quint32(p[1] & 0xFE) << 8) | (p[2] & 0x0C);
    return (quint32(p[1] & 0xF8) << 16) | (quint32(p[2] & 0xFD) << 8) | (p[3] & 0xC0);
}

} // namespace

int FrameSplitter::frameLength(Format format, const unsigned char* p, qsizetype size)
{
    if (size < kHeader)
        return 0;
    if (format == Format::Mp3)
        return mp3Length(p);
    if (format == Format::Aac)
        return adtsLength(p);
    return 0;
}

int FrameSplitter::frameAt(qsizetype at, Format* kind) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.constData());
    const qsizetype size = m_buffer.size();
    if (size - at < kHeader)
        return -1;
    for (const Format format : {Format::Mp3, Format::Aac}) {
        if (m_format != Format::Unknown && format != m_format)
            continue;
        const int length = frameLength(format, p + at, size - at);
        if (length <= 0)
            continue;
        if (m_locked) {
            *kind = format;
            return length;
        }
        // Searching: only a frame followed by another of the same stream counts.
        if (size - at - length < kHeader)
            return -1;
        if (frameLength(format, p + at + length, size - at - length) > 0 &&
            kindOf(format, p + at) == kindOf(format, p + at + length)) {
            *kind = format;
            return length;
        }
    }
    return 0;
}

void FrameSplitter::emitBytes(qsizetype length, bool frame)
{
    const qint64 offset = m_base + m_at;
    std::optional<QString> title;
    if (frame) {
        while (!m_cuts.isEmpty() && m_cuts.first().offset <= offset)
            title = m_cuts.takeFirst().title;
    }
    if (title || m_out.isEmpty() || m_out.last().frames != frame)
        m_out.append(Piece{QByteArray(), title, frame});
    m_out.last().bytes.append(m_buffer.constData() + m_at, length);
    m_at += length;
}

void FrameSplitter::scan()
{
    while (true) {
        Format kind = Format::Unknown;
        const int length = frameAt(m_at, &kind);
        if (length < 0) {
            // Too few bytes to tell; while searching, nothing before the last header's worth waits.
            if (!m_locked && m_buffer.size() - m_at >= kHeader * 2 + 8192)
                emitBytes(1, false);
            else
                break;
            continue;
        }
        if (length == 0) {
            if (m_locked) {
                m_locked = false;   // lost: look for the next pair of frames
                continue;
            }
            emitBytes(1, false);
            continue;
        }
        if (m_buffer.size() - m_at < length)
            break;
        m_locked = true;
        m_format = kind;
        emitBytes(length, true);
    }
    if (m_at > 65536 || m_at == m_buffer.size()) {
        m_buffer.remove(0, m_at);
        m_base += m_at;
        m_at = 0;
    }
}

void FrameSplitter::feed(const QByteArray& bytes, const std::optional<QString>& newTitle)
{
    if (newTitle)
        m_cuts.append(Cut{m_base + m_buffer.size(), *newTitle});
    m_buffer += bytes;
    scan();
}

QList<FrameSplitter::Piece> FrameSplitter::take()
{
    return std::exchange(m_out, {});
}
