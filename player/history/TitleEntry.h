// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QtGlobal>

// One title as the history keeps it.
struct TitleEntry {
    qint64 id = 0;
    QString title;
    QString channel;
    QString country;
    QString address;          // the stream's address
    qint64 startedMs = 0;     // since the epoch, UTC
    qint64 heardSeconds = 0;
};
