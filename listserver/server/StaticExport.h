// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/Station.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class Catalogue;

// The site as files for any web server or CDN: the pages as the list server makes them,
// their links leading to files; the station pages by country, tag and initial; per
// station an entry below streams/ that a stock server sends as it is and the player
// plays; the site's own files. Written beside the target folder and swapped in at once,
// so a web server never serves half a site.
class StaticExport {
public:
    explicit StaticExport(Catalogue& catalogue);

    // Replaces `dir` (absent, empty or an earlier export) with the site; false with
    // error() set, `dir` untouched, when that cannot be done.
    bool write(const QString& dir);
    QString error() const { return m_error; }
    // Pages that were left out, and why.
    QStringList notes() const { return m_notes; }
    int pageCount() const { return m_pages; }
    int streamCount() const { return m_streams; }

    // A station's stream entry: a playlist naming its address, which the player's media
    // component opens as it opens the live server's redirect.
    static QByteArray streamEntry(const Station& station);

private:
    bool writeSite(const QString& root);
    bool writeFile(const QString& root, const QString& file, const QByteArray& bytes);

    Catalogue& m_catalogue;
    QString m_error;
    QStringList m_notes;
    int m_pages = 0;
    int m_streams = 0;
};
