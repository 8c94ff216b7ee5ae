// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/PageCache.h"

#include "listserver/server/Catalogue.h"

PageCache::PageCache(Catalogue& catalogue, SiteRoutes& routes, qsizetype maxBytes)
    : m_catalogue(catalogue), m_routes(routes), m_pages(maxBytes)
{
}

bool PageCache::keeps(const QString& path)
{
    // Pages that only read; a stream entry counts a play, favourites write.
    return path == QLatin1String("/streams/streamlist11.htm") || path == QLatin1String("/search")
        || path.startsWith(QLatin1String("/country/")) || path.startsWith(QLatin1String("/tag/"));
}

SiteRoutes::Reply PageCache::answer(const QString& path, const QUrlQuery& query)
{
    if (!keeps(path)) return m_routes.answer(path, query);
    const QByteArray mark = m_catalogue.changeMark();
    if (mark.isEmpty() || mark != m_mark) {
        m_pages.clear();
        m_mark = mark;
    }
    const QString key = path + u'?' + query.toString(QUrl::FullyEncoded);
    if (const SiteRoutes::Reply* kept = m_pages.object(key)) return *kept;
    SiteRoutes::Reply reply = m_routes.answer(path, query);
    ++m_made;
    // Only what a read of the catalogue made: a mark that could not be read keeps nothing.
    if (reply.status == 200 && !mark.isEmpty() && m_catalogue.changeMark() == mark)
        m_pages.insert(key, new SiteRoutes::Reply(reply), qMax<qsizetype>(1, reply.body.size()));
    return reply;
}
