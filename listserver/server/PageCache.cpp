// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/PageCache.h"

#include "listserver/server/Catalogue.h"

PageCache::PageCache(Catalogue& catalogue, SiteRoutes& routes, qsizetype maxBytes, int othersEveryMs)
    : m_catalogue(catalogue), m_routes(routes), m_pages(maxBytes), m_othersEveryMs(othersEveryMs)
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
    const QByteArray own = m_catalogue.ownChangeMark();
    QByteArray others = m_others;
    if (m_othersEveryMs <= 0 || !m_othersLooked.isValid() || m_othersLooked.hasExpired(m_othersEveryMs)) {
        others = m_catalogue.othersChangeMark();
        m_othersLooked.start();
    }
    if (own.isEmpty() || others.isEmpty() || own != m_own || others != m_others) {
        m_pages.clear();
        m_own = own;
        m_others = others;
    }
    const QString key = path + u'?' + query.toString(QUrl::FullyEncoded);
    if (const SiteRoutes::Reply* kept = m_pages.object(key)) return *kept;
    SiteRoutes::Reply reply = m_routes.answer(path, query);
    ++m_made;
    // Only a page made from a catalogue known and left unchanged by the making is kept.
    if (reply.status == 200 && !own.isEmpty() && !others.isEmpty() && m_catalogue.ownChangeMark() == own)
        m_pages.insert(key, new SiteRoutes::Reply(reply), qMax<qsizetype>(1, reply.body.size()));
    return reply;
}
