// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/playback/IPlaybackObserver.h"

#include <QString>
#include <functional>

class IInhibitor;

// Keeps the machine awake while a stream plays: the lock is taken when the stream plays
// (a playing stream that buffers or reconnects keeps it) and let go when it stops, ends
// or pauses. The reason names the channel.
class PlaybackInhibitor : public IPlaybackObserver {
public:
    static constexpr int kMaxChannel = 64;

    // channel: what plays, as the window shows it ("" when it cannot tell).
    PlaybackInhibitor(IInhibitor& inhibitor, std::function<QString()> channel);

    // "Playing <channel>": the channel's text comes from a station, so it is bounded and
    // has no control or layout characters.
    static QString Reason(const QString& channel);

    void streamStarted(const QString&) override {}
    void playStateChanged(int state) override;
    void titleShown(const QString&) override {}
    void volumeChanged(int) override {}

private:
    IInhibitor& m_inhibitor;
    std::function<QString()> m_channel;
};
