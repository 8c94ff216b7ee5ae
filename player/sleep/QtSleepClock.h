// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/sleep/ISleepClock.h"

#include <QElapsedTimer>
#include <QTimer>

// The sleep timer's clock on the event loop: a monotonic timer and a single-shot QTimer.
class QtSleepClock : public ISleepClock {
public:
    QtSleepClock();
    std::int64_t nowMs() const override;
    void wakeAfter(std::int64_t ms, std::function<void()> wake) override;
    void cancel() override;

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::function<void()> m_wake;
};
