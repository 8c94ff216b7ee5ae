// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/net/DiskUrlCache.h"

#include "common/WholeFile.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

DiskUrlCache::DiskUrlCache(const QString& folder, int timeoutMs) : m_folder(folder), m_timeoutMs(timeoutMs) {}

DiskUrlCache::~DiskUrlCache() = default;

QNetworkAccessManager* DiskUrlCache::network()
{
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_cache = new QNetworkDiskCache;
        m_cache->setCacheDirectory(m_folder);
        m_network->setCache(m_cache);
    }
    return m_network.get();
}

QNetworkDiskCache* DiskUrlCache::cache()
{
    network();
    return m_cache;
}

bool DiskUrlCache::deleteEntry(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    return cache()->remove(url);
}

void DiskUrlCache::downloadToFile(const QString& address, const QString& path, qint64 maxBytes,
                                  std::function<void(bool)> done)
{
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        // The answer comes later, as it would from the network.
        QTimer::singleShot(0, network(), [done] { if (done) done(false); });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network()->get(request);
    // The whole download is bounded, however slowly the bytes trickle in.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(m_timeoutMs);
    // A body larger than asked for is given up as soon as it shows, not held in memory.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes, tooLarge](qint64 got, qint64 total) {
        if (got <= maxBytes && total <= maxBytes) return;
        *tooLarge = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, path, maxBytes, tooLarge, done] {
        reply->deleteLater();
        bool ok = reply->error() == QNetworkReply::NoError && !*tooLarge;
        const QByteArray body = ok ? reply->readAll() : QByteArray();
        if (ok) ok = body.size() <= maxBytes && WriteWholeFile(path, body);
        if (done) done(ok);
    });
}
