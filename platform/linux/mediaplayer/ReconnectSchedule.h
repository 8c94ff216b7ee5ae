// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>

// When to try a dropped live stream again: waits that grow from half a second to ten
// seconds, for at least two minutes after the drop.
class ReconnectSchedule {
public:
    static constexpr int firstWaitMs = 500;
    static constexpr int longestWaitMs = 10000;
    static constexpr int windowMs = 120000;

    // The wait before the next try, given the time since the drop; nothing when the
    // tries are over. Each call is one more try.
    std::optional<int> nextWait(long long msSinceDrop);
    void reset() { m_wait = 0; }   // the stream plays again

private:
    int m_wait = 0;
};
