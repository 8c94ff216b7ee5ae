// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Who follows what the playback controller does (the desktop's media controls).
class IPlaybackObserver {
public:
    virtual ~IPlaybackObserver() = default;
    virtual void streamStarted(const QString& url) = 0;
    virtual void playStateChanged(int state) = 0;
    virtual void titleShown(const QString& title) = 0;   // the stream title on the status line
    virtual void volumeChanged(int volume) = 0;
};
