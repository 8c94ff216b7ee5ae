// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/linux/mediaplayer/FrameSplitter.h"
#include "platform/linux/mediaplayer/SongTags.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Writes what a live MP3/AAC stream brings, as it came, one file per title, in a folder
// of its own, on a thread of its own: the stream's reader only hands the bytes over and
// never waits for the disk. A song is tagged once it is finished. A write that fails
// (a full disk, a folder that cannot be written) ends the recording: the song being
// written is cut back to its last whole frame, and the songs before it stay as they are.
class StreamRecorder {
public:
    enum class Partial { Keep = 0, Mark = 1, Drop = 2 };   // the first and last songs
    struct Plan {
        QString folder;
        QString station;
        Partial partial = Partial::Keep;
    };
    // stopped: called on the writer's thread when the recording ended by itself, with why.
    StreamRecorder(Plan plan, std::function<void(const QString&)> stopped);
    ~StreamRecorder();
    StreamRecorder(const StreamRecorder&) = delete;
    StreamRecorder& operator=(const StreamRecorder&) = delete;

    // The next bytes of the stream and the title they belong to (any thread).
    void feed(const QByteArray& bytes, const QString& title);
    // No more bytes: the last song is finished on the writer's thread.
    void finish();
    // The writer's thread is done (all written, or stopped by a fault).
    bool done() const;
    QString fault() const;
    // The songs written so far, in order (full paths).
    QStringList files() const;

    // More than this waiting for the disk: the disk cannot keep up, and the recording ends.
    static constexpr qsizetype kMaxQueued = 8 * 1024 * 1024;

private:
    struct Item {
        QByteArray bytes;
        QString title;
        bool newTitle = false;
    };
    void run();
    bool write(const FrameSplitter::Piece& piece);
    bool openSong();
    void closeSong(bool last);
    bool fail(const QString& why);

    const Plan m_plan;
    const std::function<void(const QString&)> m_stopped;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<Item> m_queue;
    qsizetype m_queued = 0;
    bool m_finish = false;
    bool m_done = false;
    bool m_fed = false;
    QString m_lastTitle;
    QString m_fault;
    QStringList m_files;

    // Writer thread only.
    FrameSplitter m_splitter;
    QString m_title;
    bool m_haveTitle = false;
    bool m_sawFrame = false;
    int m_song = 0;                 // 0: the song the recording began in
    std::unique_ptr<QFile> m_file;
    qint64 m_written = 0;           // bytes of the song's file, all of them whole frames
    SongTags m_tags;
    bool m_failed = false;

    std::thread m_thread;
};
