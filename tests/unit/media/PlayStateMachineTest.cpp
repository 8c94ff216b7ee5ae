// SPDX-License-Identifier: GPL-3.0-or-later
// Play states and status sentences of the control for the courses a stream can take.
#include "platform/linux/mediaplayer/PlayStateMachine.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

using End = PlayStateMachine::EndReason;

class PlayStateMachineTest : public ::testing::Test {
protected:
    QList<int> raised;
    PlayStateMachine machine{[this](int s) { raised << s; }};
};

TEST_F(PlayStateMachineTest, AStreamConnectsBuffersAndPlays)
{
    EXPECT_EQ(machine.state(), 0);
    machine.opened(true);
    EXPECT_EQ(machine.status(), "Connecting...");
    machine.entryStarted();
    machine.entryLoaded();
    EXPECT_EQ(machine.status(), "Buffering");
    machine.playbackStarted();
    EXPECT_EQ(machine.state(), 3);
    EXPECT_EQ(machine.status(), "Playing");
    machine.cacheStalled(true);
    machine.cacheStalled(false);
    machine.stopped();
    EXPECT_EQ(raised, (QList<int>{9, 6, 3, 6, 3, 1}));
    EXPECT_EQ(machine.status(), "Stopped");
}

TEST_F(PlayStateMachineTest, EndsOfTheLastEntry)
{
    struct Case { bool played; End reason; QList<int> tail; const char* status; };
    const QList<Case> cases = {
        {false, End::Failed, {1}, "Unable to connect to the stream"},
        {true, End::Failed, {1}, "The stream was interrupted"},
        {true, End::Finished, {8, 1}, "Stopped"},
        {true, End::Other, {1}, "Stopped"},
    };
    for (const Case& c : cases) {
        PlayStateMachine m([this](int s) { raised << s; });
        m.opened(true);
        m.entryStarted();
        if (c.played) {
            m.entryLoaded();
            m.playbackStarted();
        }
        raised.clear();
        m.entryEnded(c.reason, true);
        EXPECT_EQ(raised, c.tail) << c.status;
        EXPECT_EQ(m.state(), 1);
        EXPECT_EQ(m.status(), c.status);
    }
}

TEST_F(PlayStateMachineTest, AnEntryThatEndsBeforeTheLastHandsOverWithoutStopping)
{
    machine.opened(true);
    machine.entryStarted();
    machine.entryLoaded();
    machine.playbackStarted();
    machine.entryEnded(End::Failed, false);
    EXPECT_EQ(machine.state(), 9);
    machine.entryStarted();
    machine.entryLoaded();
    machine.playbackStarted();
    EXPECT_EQ(raised, (QList<int>{9, 6, 3, 9, 6, 3}));
}

TEST_F(PlayStateMachineTest, AStopKeepsTheFailureSentenceAndRaisesNothingMore)
{
    machine.opened(true);
    machine.entryEnded(End::Failed, true);
    raised.clear();
    machine.stopped();
    machine.stopped();
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_EQ(machine.status(), "Unable to connect to the stream");
}

TEST_F(PlayStateMachineTest, LateReportsAfterAStopChangeNothing)
{
    machine.opened(true);
    machine.entryStarted();
    machine.stopped();
    raised.clear();
    machine.entryLoaded();
    machine.playbackStarted();
    machine.cacheStalled(false);
    machine.entryEnded(End::Failed, true);
    EXPECT_TRUE(raised.isEmpty());
    EXPECT_EQ(machine.state(), 1);
}

TEST_F(PlayStateMachineTest, WithoutAutoStartTheMediaIsOnlyReady)
{
    machine.opened(false);
    EXPECT_EQ(machine.state(), 10);
    machine.entryStarted();
    EXPECT_EQ(raised, (QList<int>{10}));
}

} // namespace

namespace {

TEST(PlayStateMachineReconnect, SaysReconnectingUntilSoundIsBack)
{
    QList<int> raised;
    PlayStateMachine m([&](int s) { raised << s; });
    m.opened(true);
    m.entryStarted();
    m.entryLoaded();
    m.playbackStarted();
    raised.clear();
    m.reconnecting();
    // The tries open the stream again without saying "Connecting..." or "Playing" early.
    m.entryStarted();
    m.entryLoaded();
    m.cacheStalled(false);
    m.entryStarted();
    EXPECT_EQ(m.state(), 6);
    EXPECT_EQ(m.status(), "Reconnecting...");
    m.playbackStarted();
    EXPECT_EQ(m.status(), "Playing");
    EXPECT_EQ(raised, (QList<int>{6, 3}));
}

TEST(PlayStateMachineReconnect, GivingUpStopsAsAnInterruptedStream)
{
    PlayStateMachine m([](int) {});
    m.opened(true);
    m.entryStarted();
    m.entryLoaded();
    m.playbackStarted();
    m.reconnecting();
    m.entryStarted();
    m.entryEnded(PlayStateMachine::EndReason::Failed, true);
    EXPECT_EQ(m.state(), 1);
    EXPECT_EQ(m.status(), "The stream was interrupted");
    // A new stream after that connects as any other.
    m.opened(true);
    m.entryStarted();
    EXPECT_EQ(m.status(), "Connecting...");
}

} // namespace

namespace {

// Paused by the user: state 2 and "Paused" only once something played; the core waiting
// for data meanwhile changes nothing; played on, it plays; a stop ends it as always.
TEST_F(PlayStateMachineTest, APlayingStreamPausesAndPlaysOn)
{
    machine.opened(true);
    machine.entryStarted();
    EXPECT_FALSE(machine.paused(true));   // still connecting: nothing to hold
    machine.entryLoaded();
    EXPECT_FALSE(machine.paused(true));
    EXPECT_FALSE(machine.paused(false));  // not paused
    machine.playbackStarted();
    EXPECT_TRUE(machine.paused(true));
    EXPECT_EQ(machine.state(), 2);
    EXPECT_EQ(machine.status(), "Paused");
    machine.cacheStalled(true);
    machine.cacheStalled(false);
    EXPECT_EQ(machine.state(), 2);
    EXPECT_TRUE(machine.paused(false));
    EXPECT_EQ(machine.state(), 3);
    EXPECT_EQ(machine.status(), "Playing");
    EXPECT_TRUE(machine.paused(true));
    machine.stopped();
    EXPECT_EQ(raised, (QList<int>{9, 6, 3, 2, 3, 2, 1}));
    EXPECT_FALSE(machine.paused(false));
}

} // namespace
