// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/history/ITitleHistorySink.h"

#include <QString>

// Turns the titles a station announces into history entries: one per title heard, a
// title repeated while it plays stays one entry, empty titles and the station's own
// name are not kept, and each entry learns how long it was heard.
class TitleHistoryRecorder {
public:
    struct Where {
        QString channel;
        QString country;
        QString address;
    };
    explicit TitleHistoryRecorder(ITitleHistorySink& sink) : m_sink(sink) {}

    // True when a new entry began.
    bool title(const QString& raw, const Where& where, qint64 nowMs);
    // Nothing is heard any more (stopped, ended, another stream on its way).
    void silence(qint64 nowMs);
    // Whether the player's state still lets the current title be heard.
    static bool heard(int playState);
    QString currentTitle() const { return m_open ? m_title : QString(); }

private:
    ITitleHistorySink& m_sink;
    bool m_open = false;
    QString m_title;
    QString m_address;
    qint64 m_startedMs = 0;
};
