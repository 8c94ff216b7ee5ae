// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/linux/mediaplayer/StreamSource.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

// The component's stream sources for the player core: the one opened ahead when the
// pointer rests on a link, the ones the core reads, and what the current media's
// listener already heard. Lives on the window's thread; take() and release() are called
// on the core's threads.
class StreamSources : public QObject {
    Q_OBJECT
public:
    static constexpr int kWarmMs = 2000;
    static constexpr int kMaxOpen = 4;
    static constexpr const char* kScheme = "velmoria";

    explicit StreamSources(QObject* parent = nullptr);
    ~StreamSources() override;

    // Opens request ahead of the core; a later one replaces it.
    void warm(const StreamRequest& request);
    // A source for what the core is about to open: done gets the address the core is to
    // open instead ("velmoria://N"), or nothing when the core is to open it itself.
    void resolve(const StreamRequest& request, std::function<void(const QString&)> done);
    // The core opens "velmoria://N" (any thread): the source, once.
    std::shared_ptr<StreamSource> take(const QString& routed);
    // The core closed it (any thread): its record serves the next line of the media.
    void release(const std::shared_ptr<StreamSource>& source);
    // Stop, close: every line of the core ends, and nothing heard counts any more; with
    // wait, the lines are closed when this returns. The line opened ahead stays, for the
    // click that follows a stop.
    void cutAll(bool wait);
    // A new media: nothing heard before counts.
    void newMedia();
    // The address turned out to be a file that ended: not to be tried again.
    bool finite(const QString& address) const;
    int openCount() const;
    // Paused: the lines of the core keep coming, on disk in folder (StreamSource::hold).
    void hold(const QString& folder);
    // The lines of the core drop what the core has not read yet.
    void skipToLive();
    // What the core reads of the current media goes to recorder too, also after a drop
    // (nullptr: no more).
    void record(std::shared_ptr<StreamRecorder> recorder);

signals:
    void titleChanged(const QString& title);
    void bridgingChanged(bool on);
    // The core read up to where title begins; ms: its playing time there.
    void titleReached(const QString& title, qint64 ms);

private:
    std::shared_ptr<StreamSource> make(const StreamRequest& request, HeardRecord heard);
    void opened(StreamSource* source);
    void finish(StreamSource* source);
    void dropWarm();

    mutable std::mutex m_mutex;
    std::shared_ptr<StreamSource> m_warm;
    QTimer m_warmLife;
    QHash<StreamSource*, std::function<void(const QString&)>> m_waiting;
    QHash<StreamSource*, std::shared_ptr<StreamSource>> m_resolving;
    QHash<QString, std::shared_ptr<StreamSource>> m_ready;   // routed address: handed to the core
    struct CoreLine {
        std::weak_ptr<StreamSource> source;
        int generation;
    };
    QList<CoreLine> m_core;                                  // what the core reads now
    HeardRecord m_heard;                                     // of the current media only
    int m_generation = 0;
    quint64 m_next = 0;
    std::shared_ptr<StreamRecorder> m_recorder;              // of the current media
};
