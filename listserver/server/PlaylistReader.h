// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads a playlist file's text (M3U/M3U8 with #EXTINF, PLS, XSPF; the kind is told by
// the content) into entries. Nothing is trusted: a file over the bounds or one that is
// not a playlist yields an error and no entry; an entry whose address may not be listed
// is refused with a note and the others are kept.
namespace PlaylistReader {

struct Entry {
    QString name;
    QString address;   // checked and percent-encoded
    QString country;
    QString tags;
    QString homepage;  // empty or a checked address
};

struct Result {
    QList<Entry> entries;
    QStringList refused;  // "line N: why" (or "entry N: why")
    QString error;        // set when the file as a whole is not taken
};

constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;
constexpr int kMaxLines = 50000;

Result read(const QByteArray& data);
}
