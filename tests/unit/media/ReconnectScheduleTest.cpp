// SPDX-License-Identifier: GPL-3.0-or-later
// When a dropped live stream is tried again.
#include "platform/linux/mediaplayer/ReconnectSchedule.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

TEST(ReconnectSchedule, WaitsGrowFromHalfASecondToTenForTwoMinutes)
{
    ReconnectSchedule schedule;
    QList<int> waits;
    long long sinceDrop = 0;
    while (auto wait = schedule.nextWait(sinceDrop)) {
        waits << *wait;
        sinceDrop += *wait + 100;   // each try takes a little too
        ASSERT_LT(waits.size(), 100);
    }
    EXPECT_EQ(waits.mid(0, 7), (QList<int>{500, 1000, 2000, 4000, 8000, 10000, 10000}));
    EXPECT_GE(sinceDrop, ReconnectSchedule::windowMs);
    EXPECT_LT(sinceDrop - waits.last(), ReconnectSchedule::windowMs + 1000);   // the last try is at two minutes
}

TEST(ReconnectSchedule, SoundAgainStartsOverWithTheShortWait)
{
    ReconnectSchedule schedule;
    schedule.nextWait(0);
    schedule.nextWait(600);
    EXPECT_EQ(*schedule.nextWait(1700), 2000);
    schedule.reset();
    EXPECT_EQ(*schedule.nextWait(0), 500);
    EXPECT_FALSE(schedule.nextWait(ReconnectSchedule::windowMs));
}

} // namespace
