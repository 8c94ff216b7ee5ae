// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>

// Time as the sleep timer sees it: a monotonic clock and one pending wake-up. A test
// hands in a clock it moves by hand, so a ninety-minute timer runs in no time.
class ISleepClock {
public:
    virtual ~ISleepClock() = default;
    virtual std::int64_t nowMs() const = 0;
    // Calls wake once, ms from now, on the window's thread; replaces a pending wake-up.
    virtual void wakeAfter(std::int64_t ms, std::function<void()> wake) = 0;
    virtual void cancel() = 0;
};
