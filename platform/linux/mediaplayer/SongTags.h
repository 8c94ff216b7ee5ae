// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The tags of a recorded song (ID3v2, made by TagLib), put in front of its audio once
// the song is finished. The file is replaced whole or not at all: on a full disk it stays
// as it was, untagged.
struct SongTags {
    QString title;
    QString artist;
    QString station;
    QString date;      // "yyyy-MM-dd"
    bool partial = false;

    bool writeTo(const QString& path) const;
};
