// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/history/ITitleHistorySink.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

class TitleHistoryStore;

// Writes the title history on a thread of its own with its own connection: the window's
// thread only hands the work over. A file that cannot be trusted is set aside once; a
// full disk ends the writing for this run, never the playing.
class TitleHistoryWriter : public QObject, public ITitleHistorySink {
    Q_OBJECT
public:
    explicit TitleHistoryWriter(const QString& path, QObject* parent = nullptr);
    ~TitleHistoryWriter() override;   // writes what was handed over, then ends the thread

    void begin(const TitleEntry& entry) override;
    void finish(qint64 heardSeconds) override;
    void clearAll();
    void clearOlderThan(int days);
    // Runs after everything handed over before it (tests, benchmarks).
    void flush();

signals:
    void setAside(const QString& movedTo);
    void stopped();    // nothing more is written in this run
    void changed();    // the history holds something new

private:
    void post(std::function<void(TitleHistoryStore&)> work);

    QThread m_thread;
    QObject* m_worker = nullptr;        // lives on m_thread
    TitleHistoryStore* m_store = nullptr;   // owned by the worker, used on m_thread only
    qint64 m_lastId = 0;                // on m_thread only
    bool m_stopped = false;             // on m_thread only
};
