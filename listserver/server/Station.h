// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// One station of the catalogue. Every text may come from outside and is kept as text:
// whoever writes it into a page escapes it.
struct Station {
    qint64 id = 0;
    QString slug;        // the stream name in the link and below /streams/
    QString name;
    QString country;     // never holds "-"
    QString tags;        // lower case, comma-separated
    QString codec;
    int bitrate = 0;
    QString homepage;
    QString streamUrl;   // http or https only
    QString source;      // "demo" or "playlist:<file>"
    QString health;
    bool favourite = false;
    int playCount = 0;
    QString lastPlayed;  // ISO date and time, UTC
};
