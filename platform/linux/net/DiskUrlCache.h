#pragma once
#include "platform/IUrlCache.h"
#include <QString>
#include <memory>

class QNetworkDiskCache;

// The internet cache: a Qt disk cache in the internet cache folder, shared with the
// update download. The folder is made on first use, not when the program starts.
class DiskUrlCache : public IUrlCache {
public:
    explicit DiskUrlCache(const QString& folder);
    ~DiskUrlCache() override;
    bool deleteEntry(const QString& address) override;
    QNetworkDiskCache* cache();

private:
    QString m_folder;
    std::unique_ptr<QNetworkDiskCache> m_cache;
};
