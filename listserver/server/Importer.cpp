// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/Importer.h"

#include "listserver/server/Catalogue.h"
#include "listserver/server/PlaylistReader.h"
#include "listserver/server/StationText.h"

#include <QFile>
#include <QFileInfo>

bool Importer::importFiles(const QStringList& files, const QString& country)
{
    m_messages.clear();
    QList<Station> found;
    for (const QString& path : files) {
        const QString shown = QFileInfo(path).fileName();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            m_messages << QStringLiteral("%1: cannot be read: %2; nothing was imported").arg(path, f.errorString());
            return false;
        }
        // One byte more than allowed, so that an oversized file is told as such.
        const PlaylistReader::Result r = PlaylistReader::read(f.read(PlaylistReader::kMaxBytes + 1));
        if (!r.error.isEmpty()) {
            m_messages << QStringLiteral("%1: %2; nothing was imported").arg(path, r.error);
            return false;
        }
        for (const QString& why : r.refused) m_messages << QStringLiteral("%1: %2 (entry left out)").arg(path, why);
        for (const PlaylistReader::Entry& e : r.entries) {
            Station s;
            s.name = e.name;
            s.country = StationText::countryName(e.country.isEmpty() ? country : e.country);
            s.tags = e.tags;
            s.homepage = e.homepage;
            s.streamUrl = e.address;
            s.codec = StationText::codecOf(e.address);
            s.source = QStringLiteral("playlist:") + shown;
            found << s;
        }
    }
    int added = 0;
    if (!m_catalogue.addStations(found, &added)) {
        m_messages << QStringLiteral("%1; nothing was imported").arg(m_catalogue.error());
        return false;
    }
    m_messages << QStringLiteral("%1 new station(s) in the catalogue").arg(added);
    return true;
}
