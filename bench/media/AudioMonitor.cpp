// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/media/AudioMonitor.h"

#include "bench/media/BenchClock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

AudioMonitor::AudioMonitor(const QString& source, int threshold, QObject* parent)
    : QObject(parent), m_source(source), m_threshold(threshold)
{
    connect(&m_parec, &QProcess::readyReadStandardOutput, this, &AudioMonitor::readSamples);
}

AudioMonitor::~AudioMonitor()
{
    m_parec.kill();
    m_parec.waitForFinished(2000);
}

bool AudioMonitor::start()
{
    // Mono and a small fragment, so that a chunk arrives within a few milliseconds of
    // the sound it holds.
    m_parec.start(QStringLiteral("parec"),
                  {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(kRate),
                   QStringLiteral("--latency-msec=5"), QStringLiteral("-d"), m_source});
    return m_parec.waitForStarted(5000);
}

void AudioMonitor::arm()
{
    m_armed = true;
    m_found = false;
    m_foundNs = 0;
}

void AudioMonitor::readSamples()
{
    const qint64 nowNs = benchNowNs();
    m_pending += m_parec.readAllStandardOutput();
    const int count = int(m_pending.size() / 2);
    for (int i = 0; i < count; ++i) {
        std::int16_t sample;
        std::memcpy(&sample, m_pending.constData() + 2 * i, 2);
        if (std::abs(int(sample)) <= m_threshold)
            continue;
        // The last sample of the chunk is the one heard just now; earlier ones before it.
        const qint64 sampleNs = nowNs - qint64(count - 1 - i) * 1000000000LL / kRate;
        m_lastLoudNs = sampleNs;
        if (m_armed && !m_found) {
            m_found = true;
            m_foundNs = sampleNs;
        }
    }
    m_pending.remove(0, count * 2);
}
