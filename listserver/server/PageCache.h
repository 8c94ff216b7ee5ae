// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/SiteRoutes.h"

#include <QByteArray>
#include <QCache>
#include <QElapsedTimer>
#include <QString>
#include <QUrlQuery>

class Catalogue;

// The channel list's pages (start, country, tag and search pages) kept as they were made,
// so that the many loads of an unchanged list cost no SQL. A page is made only from the
// catalogue, so every kept page is dropped as soon as the catalogue changes: at once for
// this server's own writes, and for another program's commit (an import) once the file
// is looked at again, at most `othersEveryMs` later. Bounded by the bytes kept; the least
// recently asked for go first.
class PageCache {
public:
    PageCache(Catalogue& catalogue, SiteRoutes& routes, qsizetype maxBytes = kMaxBytes,
              int othersEveryMs = kOthersEveryMs);
    // As SiteRoutes::answer, from the kept pages where it can.
    SiteRoutes::Reply answer(const QString& path, const QUrlQuery& query);
    // How many pages the routes had to make for paths that are kept.
    int made() const { return m_made; }
    qsizetype keptBytes() const { return m_pages.totalCost(); }

    static constexpr qsizetype kMaxBytes = 8 * 1024 * 1024;
    static constexpr int kOthersEveryMs = 200;

private:
    static bool keeps(const QString& path);

    Catalogue& m_catalogue;
    SiteRoutes& m_routes;
    QCache<QString, SiteRoutes::Reply> m_pages;
    int m_othersEveryMs;
    QElapsedTimer m_othersLooked;
    QByteArray m_own;
    QByteArray m_others;
    int m_made = 0;
};
