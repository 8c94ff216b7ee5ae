// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/playback/IPlaybackObserver.h"

#include <initializer_list>
#include <vector>

// Several followers of the playback behind the controller's one observer, told in order.
class PlaybackObservers : public IPlaybackObserver {
public:
    PlaybackObservers(std::initializer_list<IPlaybackObserver*> observers) : m_observers(observers) {}

    void streamStarted(const QString& url) override
    {
        for (IPlaybackObserver* o : m_observers) o->streamStarted(url);
    }
    void playStateChanged(int state) override
    {
        for (IPlaybackObserver* o : m_observers) o->playStateChanged(state);
    }
    void titleShown(const QString& title) override
    {
        for (IPlaybackObserver* o : m_observers) o->titleShown(title);
    }
    void volumeChanged(int volume) override
    {
        for (IPlaybackObserver* o : m_observers) o->volumeChanged(volume);
    }

private:
    std::vector<IPlaybackObserver*> m_observers;
};
