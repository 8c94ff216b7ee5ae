// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/sleep/ISleepClock.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

struct MainControls;

// Stops the playback after a chosen time, as the stop button does. Over its last
// seconds it fades the player's volume out; the volume slider never moves, and once
// stopped (or cancelled) the player gets the slider's volume back for the next play.
class SleepTimer : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kFadeMs = 30000;
    static constexpr std::int64_t kFadeStepMs = 200;

    // stop: the stop button's path. clock: nullptr for the event loop's.
    SleepTimer(MainControls& controls, std::function<void()> stop, std::unique_ptr<ISleepClock> clock = nullptr);
    ~SleepTimer() override;

    // Starts a timer of that length, in place of any that runs; the fade takes the last
    // fadeMs of it (all of it when shorter).
    void start(std::int64_t totalMs, std::int64_t fadeMs = kFadeMs);
    void startMinutes(int minutes) { start(std::int64_t(minutes) * 60000); }
    // Off, or the program closing: nothing is stopped, the volume comes back.
    void cancel();

    bool running() const { return m_running; }
    bool fading() const;
    std::int64_t remainingMs() const;
    // The time left as the user reads it: "14:59", "1:29:59"; "" when none runs.
    QString remainingText() const;
    // The status line's text: "Sleep timer: 14:59 left"; "" when none runs.
    QString statusText() const;
    // Whole minutes left, rounded up, for places that are not refreshed every second:
    // "Sleep timer: 15 min left"; "" when none runs.
    QString minutesText() const;

signals:
    // Started, a second gone, stopped or cancelled.
    void changed();

private:
    void wake();
    void schedule();
    void restoreVolume();

    MainControls& m_c;
    std::function<void()> m_stop;
    std::unique_ptr<ISleepClock> m_clock;
    bool m_running = false;
    std::int64_t m_endMs = 0;
    std::int64_t m_fadeMs = 0;
    std::int64_t m_shownSeconds = -1;
    int m_fadeVolume = -1;   // what the fade last gave the player; -1 before the fade
};
