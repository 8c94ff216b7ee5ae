// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/FrameClock.h"

namespace {
constexpr int kHeader = 7;   // the longer of the two (ADTS without checksum)

const int kMpegRates[3] = {44100, 48000, 32000};
// Bit rates in kbit/s by [MPEG-1?][layer 1..3][index]
const int kBitRates[2][3][16] = {
    {// MPEG-2 and 2.5
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {// MPEG-1
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};
const int kAdtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
} // namespace

FrameClock::Frame FrameClock::frameAt(const unsigned char* h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return {};
    const int layerBits = (h[1] >> 1) & 3;
    if ((h[1] & 0xF6) == 0xF0) {
        // ADTS: MPEG-4/2 AAC, layer bits 0.
        const int rateIndex = (h[2] >> 2) & 0xF;
        if (rateIndex >= 13)
            return {};
        const int length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        const int headerLength = (h[1] & 1) ? 7 : 9;
        if (length <= headerLength)
            return {};
        const int blocks = (h[6] & 3) + 1;
        return {length, 1024LL * blocks * 1000000 / kAdtsRates[rateIndex]};
    }
    const int versionBits = (h[1] >> 3) & 3;   // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    if (versionBits == 1 || layerBits == 0)
        return {};
    const int layer = 4 - layerBits;            // 1..3
    const int bitIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (bitIndex == 0 || bitIndex == 15 || rateIndex == 3)
        return {};
    const bool mpeg1 = versionBits == 3;
    const int rate = kMpegRates[rateIndex] >> (mpeg1 ? 0 : versionBits == 2 ? 1 : 2);
    const int kbps = kBitRates[mpeg1 ? 1 : 0][layer - 1][bitIndex];
    const int padding = (h[2] >> 1) & 1;
    int bytes = 0;
    int samples = 0;
    if (layer == 1) {
        bytes = (12 * kbps * 1000 / rate + padding) * 4;
        samples = 384;
    } else if (layer == 2 || mpeg1) {
        bytes = 144 * kbps * 1000 / rate + padding;
        samples = 1152;
    } else {
        bytes = 72 * kbps * 1000 / rate + padding;
        samples = 576;
    }
    if (bytes < kHeader)
        return {};
    return {bytes, static_cast<qint64>(samples) * 1000000 / rate};
}

void FrameClock::feed(const char* data, qint64 size)
{
    qint64 at = 0;
    while (at < size) {
        if (m_skip > 0) {
            const qint64 n = qMin(m_skip, size - at);
            m_skip -= n;
            at += n;
            continue;
        }
        // Gather a whole header (from the end of the last call and this one).
        const qint64 need = kHeader - m_head.size();
        const qint64 n = qMin(need, size - at);
        m_head.append(data + at, n);
        at += n;
        if (m_head.size() < kHeader)
            return;
        const Frame frame = frameAt(reinterpret_cast<const unsigned char*>(m_head.constData()));
        if (frame.bytes == 0) {
            // No frame here: one byte on, the rest of the header is looked at again.
            const QByteArray rest = m_head.mid(1);
            m_head.clear();
            feed(rest.constData(), rest.size());
            continue;
        }
        m_micros += frame.micros;
        m_frameBytes += frame.bytes;
        m_skip = frame.bytes - kHeader;
        m_head.clear();
    }
}

qint64 FrameClock::bytesPerSecond() const
{
    if (m_micros < 1000000)
        return 0;
    return m_frameBytes * 1000000 / m_micros;
}

void FrameClock::reset()
{
    m_head.clear();
    m_skip = 0;
    m_micros = 0;
    m_frameBytes = 0;
}
