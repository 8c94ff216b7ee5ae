#pragma once
#include "IUrlCache.h"
#include <QString>

class QNetworkDiskCache;

// The internet cache: a Qt disk cache in the internet cache folder, shared with the
// update download.
class DiskUrlCache : public IUrlCache {
public:
    explicit DiskUrlCache(const QString& folder);
    ~DiskUrlCache() override;
    bool deleteEntry(const QString& address) override;
    QNetworkDiskCache* cache() const { return m_cache; }

private:
    QNetworkDiskCache* m_cache;
};
