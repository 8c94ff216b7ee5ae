// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/sleep/SleepTimer.h"

#include "controls/Slider.h"
#include "platform/IMediaPlayer.h"
#include "player/shell/MainControls.h"
#include "player/sleep/QtSleepClock.h"

#include <algorithm>
#include <cmath>

SleepTimer::SleepTimer(MainControls& controls, std::function<void()> stop, std::unique_ptr<ISleepClock> clock)
    : m_c(controls), m_stop(std::move(stop)), m_clock(clock ? std::move(clock) : std::make_unique<QtSleepClock>())
{
}

SleepTimer::~SleepTimer() { m_clock->cancel(); }

void SleepTimer::start(std::int64_t totalMs, std::int64_t fadeMs)
{
    totalMs = std::max<std::int64_t>(totalMs, 0);
    // A new timer replaces the old one, whose fade gives the volume back first.
    if (m_running) restoreVolume();
    m_running = true;
    m_endMs = m_clock->nowMs() + totalMs;
    m_fadeMs = std::clamp<std::int64_t>(fadeMs, 0, totalMs);
    m_fadeVolume = -1;
    m_shownSeconds = -1;
    wake();
}

void SleepTimer::cancel()
{
    m_clock->cancel();
    if (!m_running) return;
    restoreVolume();
    m_running = false;
    emit changed();
}

bool SleepTimer::fading() const { return m_running && m_fadeVolume >= 0; }

std::int64_t SleepTimer::remainingMs() const
{
    return m_running ? std::max<std::int64_t>(m_endMs - m_clock->nowMs(), 0) : 0;
}

namespace {
std::int64_t secondsUp(std::int64_t ms) { return (ms + 999) / 1000; }
}

QString SleepTimer::remainingText() const
{
    if (!m_running) return QString();
    const std::int64_t s = secondsUp(remainingMs());
    const QString ss = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
    if (s < 3600) return QStringLiteral("%1:%2").arg(s / 60).arg(ss);
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(ss);
}

QString SleepTimer::statusText() const
{
    return m_running ? QStringLiteral("Sleep timer: ") + remainingText() + QStringLiteral(" left") : QString();
}

QString SleepTimer::minutesText() const
{
    if (!m_running) return QString();
    const std::int64_t minutes = (remainingMs() + 59999) / 60000;
    return QStringLiteral("Sleep timer: %1 min left").arg(std::max<std::int64_t>(minutes, 1));
}

void SleepTimer::wake()
{
    if (!m_running) return;
    const std::int64_t left = remainingMs();
    if (left <= 0) {
        // The fade ends at silence, then the stop button's path, then the slider's
        // volume for whatever plays next.
        m_running = false;
        m_clock->cancel();
        if (m_c.wmpKLX && m_fadeVolume != 0) m_c.wmpKLX->setVolume(0);
        m_fadeVolume = 0;
        if (m_stop) m_stop();
        restoreVolume();
        emit changed();
        return;
    }
    if (left <= m_fadeMs && m_fadeMs > 0 && m_c.wmpKLX && m_c.sldVolume) {
        // The slider may move during the fade: the fade follows it down.
        const double share = static_cast<double>(left) / static_cast<double>(m_fadeMs);
        const int volume = static_cast<int>(std::lround(m_c.sldVolume->Value() * share));
        if (volume != m_fadeVolume) m_c.wmpKLX->setVolume(volume);
        m_fadeVolume = volume;
    }
    const std::int64_t seconds = secondsUp(left);
    if (seconds != m_shownSeconds) {
        m_shownSeconds = seconds;
        emit changed();
    }
    schedule();
}

void SleepTimer::schedule()
{
    const std::int64_t left = remainingMs();
    // The next whole second of the countdown, the fade's start, or its next step.
    std::int64_t next = left % 1000 == 0 ? 1000 : left % 1000;
    if (left > m_fadeMs) next = std::min(next, left - m_fadeMs);
    else next = std::min(next, kFadeStepMs);
    next = std::min(next, left);
    m_clock->wakeAfter(std::max<std::int64_t>(next, 1), [this] { wake(); });
}

void SleepTimer::restoreVolume()
{
    if (m_fadeVolume >= 0 && m_c.wmpKLX && m_c.sldVolume) m_c.wmpKLX->setVolume(m_c.sldVolume->Value());
    m_fadeVolume = -1;
}
