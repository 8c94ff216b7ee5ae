// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <functional>
#include <utility>

// Names of recorded songs and of their channels' folders. Titles come from the station
// and are not to be trusted: whatever they hold, the name stays one plain file name.
class RecordingName {
public:
    static constexpr int kMaxBytes = 200;   // in UTF-8, the ending and a clash number included

    // text as one file or folder name ending in ending (".mp3", or "" for a folder):
    // no "/", no control characters, no leading ".", blanks run together, at most
    // kMaxBytes bytes cut between characters. fallback stands in when nothing is left.
    static QString safe(const QString& text, const QString& ending, const QString& fallback);
    // The first of "Name.mp3", "Name (2).mp3", "Name (3).mp3"... that taken() says is free.
    static QString unused(const QString& name, const QString& ending,
                          const std::function<bool(const QString&)>& taken);
    // "Artist - Title" as the station sends it: {artist, title}; no artist without " - ".
    static std::pair<QString, QString> artistAndTitle(const QString& streamTitle);

private:
    static QString clean(const QString& text);
    static QString cut(const QString& text, int maxBytes);
};
