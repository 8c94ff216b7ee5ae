// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/linux/mediaplayer/BurstTrim.h"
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
    };

    static constexpr qsizetype kKeepHeard = 2 * 1024 * 1024;
    static constexpr qsizetype kAhead = 2 * 1024 * 1024;   // read ahead of the core at most
    static constexpr qsizetype kFirst = 4096;
    static constexpr int kBridgeMs = 8000;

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
