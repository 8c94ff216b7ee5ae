// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/sleep/QtSleepClock.h"

#include <algorithm>

QtSleepClock::QtSleepClock()
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The wake-up may set the next one: take it out first.
        auto wake = std::move(m_wake);
        m_wake = nullptr;
        if (wake) wake();
    });
}

std::int64_t QtSleepClock::nowMs() const { return m_clock.elapsed(); }

void QtSleepClock::wakeAfter(std::int64_t ms, std::function<void()> wake)
{
    m_wake = std::move(wake);
    m_timer.start(static_cast<int>(std::clamp<std::int64_t>(ms, 0, 24 * 3600 * 1000)));
}

void QtSleepClock::cancel()
{
    m_timer.stop();
    m_wake = nullptr;
}
