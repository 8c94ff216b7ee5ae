// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QString>
#include <optional>

class QIODevice;

// One <entry> of an ASX 3.0 playlist.
struct AsxEntry {
    QString href;                 // first <ref href>, resolved against the playlist's folder
    QString title;                // the entry's <title>, may be empty
    double durationSeconds = -1;  // <duration value>, -1 when absent
    bool showWhileBuffering = false;
};

// Reads the ASX 3.0 playlists the control is handed as its URL.
class AsxPlaylist {
public:
    // True when the file at path is an ASX playlist (by suffix or by its first element).
    static bool looksLikeAsx(const QString& path);
    // The playable entries in order; nullopt when the file is unreadable or not well-formed.
    static std::optional<QList<AsxEntry>> read(const QString& path);
    // The same for a playlist already open; path resolves its relative addresses.
    static std::optional<QList<AsxEntry>> parse(QIODevice& data, const QString& path);
    // "hh:mm:ss.ff", "mm:ss", "ss" -> seconds; -1 when malformed.
    static double parseDuration(const QString& text);
    // Only network streams and local files; anything else is dropped.
    static bool isAcceptedAddress(const QString& address);
};
