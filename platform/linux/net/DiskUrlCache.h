// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IUrlCache.h"
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QNetworkDiskCache;

// The internet cache: a Qt disk cache in the internet cache folder, and the downloads
// that go through it. A download that has not ended after timeoutMs is given up. The
// folder and the network access are made on first use, not when the program starts.
class DiskUrlCache : public IUrlCache {
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit DiskUrlCache(const QString& folder, int timeoutMs = kDefaultTimeoutMs);
    ~DiskUrlCache() override;
    bool deleteEntry(const QString& address) override;
    void downloadToFile(const QString& address, const QString& path, qint64 maxBytes,
                        std::function<void(bool)> done) override;
    QNetworkDiskCache* cache();

private:
    QNetworkAccessManager* network();

    QString m_folder;
    int m_timeoutMs;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QNetworkDiskCache* m_cache = nullptr;   // owned by m_network
};
