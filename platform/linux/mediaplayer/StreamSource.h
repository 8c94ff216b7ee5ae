// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/linux/mediaplayer/BurstTrim.h"
#include "platform/linux/mediaplayer/ByteSpool.h"
#include "platform/linux/mediaplayer/FrameClock.h"
#include "platform/linux/mediaplayer/TitleQueue.h"
#include "platform/linux/mediaplayer/NetworkStream.h"
#include "platform/linux/mediaplayer/StreamRequest.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class StreamRecorder;

// What a listener of one address already got in the current media: the end of the audio
// (to trim the next burst) and its very first bytes (a server that starts again with them
// serves a file, not a live station).
struct HeardRecord {
    QString address;
    QByteArray tail;
    QByteArray first;
    bool finite = false;
};

// One live MP3/AAC stream as the player core reads it, on a thread of its own: the bytes
// come through libavformat, a drop is bridged by asking the server again and splicing its
// answer in where the old one ended, and the core never sees the end of such a drop.
// Anything else (files, playlists, HLS, other formats, refusals) is left to the core.
class StreamSource {
public:
    enum class State { Opening, Live, NotForUs, Ended };
    struct Callbacks {
        std::function<void()> opened;                 // the state left Opening
        std::function<void(const QString&)> title;    // a new in-band title
        std::function<void(bool)> bridging;           // a drop is being bridged, or no longer
        // The core has read up to where a title begins: the title and the playing time
        // (ms from the first byte read) at which it is heard. Called on the core's thread.
        std::function<void(const QString&, qint64)> titleReached;
    };

    static constexpr qsizetype kKeepHeard = 2 * 1024 * 1024;
    static constexpr qsizetype kAhead = 2 * 1024 * 1024;   // read ahead of the core at most
    static constexpr qsizetype kFirst = 4096;
    static constexpr int kBridgeMs = 8000;
    // Held, the stream keeps coming for this long at its rate, on disk.
    static constexpr qint64 kHoldSeconds = 30 * 60;
    static constexpr qint64 kUnknownRate = 320000 / 8;   // bytes a second, before it is known
    static constexpr qint64 kMaxHold = 256LL * 1024 * 1024;

    StreamSource(StreamRequest request, HeardRecord heard);
    ~StreamSource();
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;

    // Opens the line on the source's thread; the callbacks are called on that thread.
    void start(Callbacks callbacks);
    State state() const;
    const StreamRequest& request() const { return m_request; }
    QString title() const;
    // The core reads it from now on: a drop is bridged (a line opened ahead just ends).
    void adopt() { m_adopted = true; }
    // Blocks until there are bytes; 0 at the end, -1 once cancelled.
    qint64 read(char* buffer, qint64 size);
    // Wakes a blocked read for good; the line ends on the source's thread.
    void cancel();
    // Ends the line now and waits for the source's thread; any thread but that one.
    void shutdown();
    HeardRecord heard() const;
    // The core stops reading for a while (paused): what comes from now on goes to a spool
    // in folder, which keeps the newest kHoldSeconds at the stream's rate, until
    // skipToLive() or the end. Without a usable folder the line waits for the core as before.
    // capacity: the spool's size in bytes instead (0: kHoldSeconds at the stream's rate).
    void hold(const QString& folder, qint64 capacity = 0);
    // Everything not yet read is dropped: the core goes on with what comes next.
    void skipToLive();
    bool holding() const;
    // The spool's file while there is one (for the tests).
    QString spoolFile() const;
    // From now on what the core gets goes to recorder too, with its titles (nullptr: no more).
    void record(std::shared_ptr<StreamRecorder> recorder);

    // Compressed audio that a live server sends as it is.
    static bool trimmableType(const QByteArray& contentType);

private:
    void run();
    void setState(State state);
    void take(QByteArray data);
    bool push(const QByteArray& data);
    bool bridge();
    bool pause(int ms);
    bool pushToSpool(const QByteArray& data);
    QList<TitleQueue::Entry> account(const char* data, qint64 n);
    QList<TitleQueue::Entry> skipTo(qint64 at);

    const StreamRequest m_request;
    Callbacks m_callbacks;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_adopted{false};
    NetworkStream m_net;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Opening;
    QByteArray m_buffer;
    qsizetype m_readAt = 0;
    HeardRecord m_heard;
    QString m_title;
    // Places are offsets in the bytes handed on to the core (after trimming).
    qint64 m_pushed = 0;       // bytes that came
    qint64 m_readTotal = 0;    // bytes the core read or that were dropped unread
    qint64 m_memStart = 0;     // place of m_buffer[m_readAt]
    QString m_holdFolder;
    qint64 m_holdCapacity = 0;
    ByteSpool m_spool;         // while held: the bytes after those in m_buffer
    qint64 m_spoolStart = 0;   // place of the spool's oldest byte
    bool m_spoolFailed = false;
    TitleQueue m_titlesAhead;  // by place, until the core reads them
    FrameClock m_readClock;    // of what the core read
    FrameClock m_rateClock;    // of what came, for the stream's rate
    std::shared_ptr<StreamRecorder> m_recorder;

    // Reader thread only.
    std::optional<BurstTrim> m_trim;
    bool m_checkFile = false;   // this line may start the way the first one did
    QByteArray m_lineStart;
    bool m_bridging = false;
    std::chrono::steady_clock::time_point m_lastByte;

    std::mutex m_joinMutex;
    std::thread m_thread;
};
