// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// What the desktop's media keys and applets may do with the player, and what they may
// read of it: the narrow view the MPRIS service has of the main window.
class IMprisHost {
public:
    virtual ~IMprisHost() = default;
    virtual void raiseWindow() = 0;          // back from the notification area, in front
    virtual void closeWindow() = 0;          // the window's one closing sequence
    virtual void stopPlayback() = 0;         // as the stop button
    // Pause a live stream where it is, and go on from there; false when the player cannot.
    virtual bool pausePlayback() { return false; }
    virtual bool resumePlayback() { return false; }
    virtual bool playLastChannel() = 0;      // the channel or opened address last played in this run; false if none
    virtual QString openedAddress() const = 0;  // the address Open URL played last, "" once a channel followed
    virtual int volume() const = 0;          // the volume slider, 0..100
    virtual void setVolume(int volume) = 0;  // through the volume slider
    virtual QString streamUrl() const = 0;
    virtual QString country() const = 0;     // as the indicators show it, "" when none
    virtual QString channel() const = 0;
    virtual QString flagPicture() const = 0; // a file of the flag shown, "" when none
    virtual QString sleepTimerText() const { return {}; }  // the sleep timer's time left, "" when none runs
};
