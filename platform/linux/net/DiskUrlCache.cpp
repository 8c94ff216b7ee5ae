#include "DiskUrlCache.h"
#include <QNetworkDiskCache>
#include <QUrl>

DiskUrlCache::DiskUrlCache(const QString& folder) : m_cache(new QNetworkDiskCache)
{
    m_cache->setCacheDirectory(folder);
}

DiskUrlCache::~DiskUrlCache() { delete m_cache; }

bool DiskUrlCache::deleteEntry(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    return m_cache->remove(url);
}
