#include "platform/linux/net/DiskUrlCache.h"
#include <QNetworkDiskCache>
#include <QUrl>

DiskUrlCache::DiskUrlCache(const QString& folder) : m_folder(folder) {}

DiskUrlCache::~DiskUrlCache() = default;

QNetworkDiskCache* DiskUrlCache::cache()
{
    if (!m_cache) {
        m_cache = std::make_unique<QNetworkDiskCache>();
        m_cache->setCacheDirectory(m_folder);
    }
    return m_cache.get();
}

bool DiskUrlCache::deleteEntry(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    return cache()->remove(url);
}
