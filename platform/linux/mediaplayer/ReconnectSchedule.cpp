// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/ReconnectSchedule.h"

#include <algorithm>

std::optional<int> ReconnectSchedule::nextWait(long long msSinceDrop)
{
    if (msSinceDrop >= windowMs)
        return std::nullopt;
    m_wait = m_wait == 0 ? firstWaitMs : std::min(m_wait * 2, longestWaitMs);
    return m_wait;
}
