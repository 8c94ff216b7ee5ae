// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/DemoStations.h"

namespace DemoStations {

QList<Station> stations(const QString& world)
{
    struct Row { const char* slug; const char* name; const char* tags; const char* codec; int bitrate; };
    static const Row rows[] = {
        {"radio1.mp3", "Test FM", "test,radio", "MP3", 128},
        {"radio2.ogg", "Test Lounge", "test,radio", "OGG", 80},
        {"tv1/index.m3u8", "Test TV", "test,tv", "HLS", 0},
    };
    QList<Station> out;
    for (const Row& r : rows) {
        Station s;
        s.slug = QString::fromLatin1(r.slug);
        s.name = QString::fromLatin1(r.name);
        s.country = QStringLiteral("Velmoria");
        s.tags = QString::fromLatin1(r.tags);
        s.codec = QString::fromLatin1(r.codec);
        s.bitrate = r.bitrate;
        s.streamUrl = QStringLiteral("http://") + world + QStringLiteral("/streams/") + s.slug;
        s.source = QStringLiteral("demo");
        out << s;
    }
    return out;
}

} // namespace DemoStations
