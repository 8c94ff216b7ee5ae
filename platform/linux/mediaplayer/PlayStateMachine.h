// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <functional>

// The control's play state and status sentence, driven by what the player core reports.
// Numbering of the control: 0 undefined, 1 stopped, 3 playing, 6 buffering,
// 8 media ended, 9 transitioning, 10 ready.
class PlayStateMachine {
public:
    enum State { Undefined = 0, Stopped = 1, Paused = 2, Playing = 3, Buffering = 6,
                 MediaEnded = 8, Transitioning = 9, Ready = 10 };
    enum class EndReason { Finished, Failed, Other };

    // Called with the new state after every change of state (not of the sentence alone).
    explicit PlayStateMachine(std::function<void(int)> onChange);

    int state() const { return m_state; }
    QString status() const { return m_status; }

    void opened(bool autoStart);           // a new URL was taken in
    void stopped();                        // stop or close
    void failedToOpen();                   // the URL could not be taken in at all
    void entryStarted();                   // an entry of the current media begins to open
    void entryLoaded();                    // its format is known, data is being buffered
    void playbackStarted();                // sound or picture is coming out
    void cacheStalled(bool stalled);       // waiting for data while playing
    void entryEnded(EndReason reason, bool lastEntry);
    void reconnecting();                   // a live stream dropped and is being tried again
    void bridging(bool on);                // a drop is being bridged while the core plays on
    // The user paused the sound (the stream keeps coming) or let it play on; false when the
    // state does not allow it (nothing playing, or not paused).
    bool paused(bool on);

private:
    void set(int state, const QString& status);

    std::function<void(int)> m_onChange;
    int m_state = Undefined;
    QString m_status;
    bool m_entryPlayed = false;
    bool m_reconnecting = false;
    bool m_bridging = false;
};
