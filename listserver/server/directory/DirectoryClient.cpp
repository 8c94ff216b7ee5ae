// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/directory/DirectoryClient.h"

#include "listserver/server/Catalogue.h"
#include "listserver/server/directory/DirectoryStations.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>

namespace {

const QString kLastRefresh = QStringLiteral("last-refresh");

} // namespace

QByteArray DirectoryClient::defaultUserAgent()
{
    return QByteArrayLiteral("velmoria-listserver/" VELMORIA_LISTSERVER_VERSION);
}

DirectoryClient::DirectoryClient(Catalogue& catalogue, Settings settings, QObject* parent)
    : QObject(parent), m_catalogue(catalogue), m_settings(std::move(settings)),
      m_discovery(m_net, m_settings.userAgent.isEmpty() ? defaultUserAgent() : m_settings.userAgent)
{
    if (m_settings.userAgent.isEmpty()) m_settings.userAgent = defaultUserAgent();
    m_settings.pageSize = std::clamp(m_settings.pageSize, 1, 100000);
    m_discovery.setServerList(m_settings.serverList);
    connect(&m_discovery, &DirectoryMirrors::discovered, this, &DirectoryClient::mirrorsFound);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DirectoryClient::refresh);
}

DirectoryClient::~DirectoryClient()
{
    // Requests still running go before the network manager that made them.
    qDeleteAll(findChildren<BoundedGet*>(QString(), Qt::FindDirectChildrenOnly));
}

void DirectoryClient::schedule(qint64 ms)
{
    // QTimer takes an int of milliseconds: a day fits.
    m_timer.start(int(std::clamp<qint64>(ms, 0, 7LL * 24 * 3600 * 1000)));
}

void DirectoryClient::start()
{
    const QDateTime last = QDateTime::fromString(m_catalogue.directoryState(kLastRefresh), Qt::ISODate);
    qint64 wait = m_settings.firstDelayMs;
    if (last.isValid()) wait = std::max<qint64>(wait, QDateTime::currentDateTimeUtc().msecsTo(last.addMSecs(m_settings.intervalMs)));
    schedule(wait);
}

void DirectoryClient::refresh()
{
    if (m_busy) return;
    m_busy = true;
    m_timer.stop();
    m_discovery.discover();
}

void DirectoryClient::mirrorsFound(const QList<QUrl>& mirrors, const QString& error)
{
    if (mirrors.isEmpty()) return finish(false, QStringLiteral("no mirror of the directory found: %1").arg(error));
    m_mirrors = mirrors;
    if (m_settings.shuffle) std::shuffle(m_mirrors.begin(), m_mirrors.end(), *QRandomGenerator::global());
    m_mirror = 0;
    m_offset = 0;
    m_bytes = 0;
    m_added = m_updated = m_refused = 0;
    m_seen.clear();
    m_lastError.clear();
    fetchPage();
}

void DirectoryClient::fetchPage()
{
    QUrl url = m_mirrors.at(m_mirror);
    url.setPath(QStringLiteral("/json/stations"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("hidebroken"), QStringLiteral("true"));
    query.addQueryItem(QStringLiteral("order"), QStringLiteral("name"));
    query.addQueryItem(QStringLiteral("offset"), QString::number(m_offset));
    query.addQueryItem(QStringLiteral("limit"), QString::number(m_settings.pageSize));
    url.setQuery(query);
    m_get = BoundedGet::start(m_net, url, m_settings.userAgent, m_settings.pageLimits, this);
    connect(m_get, &BoundedGet::finished, this, &DirectoryClient::pageFetched);
}

void DirectoryClient::pageFailed(const QString& why)
{
    m_lastError = QStringLiteral("%1: %2").arg(m_mirrors.at(m_mirror).toString(), why);
    // The same page from the next mirror; when every one has failed, the refresh ends.
    if (++m_mirror < m_mirrors.size()) return fetchPage();
    finish(false, QStringLiteral("no mirror of the directory answered (last: %1)").arg(m_lastError));
}

void DirectoryClient::pageFetched(bool ok, const QByteArray& body, const QString& error)
{
    if (!ok) return pageFailed(error);
    m_bytes += body.size();
    if (m_bytes > m_settings.maxTotalBytes)
        return finish(false, QStringLiteral("the station list is larger than %1 bytes; stopped, nothing removed").arg(m_settings.maxTotalBytes));
    const DirectoryStations::Page page = DirectoryStations::read(body);
    if (!page.ok) return pageFailed(page.error);
    m_answering = m_mirrors.at(m_mirror);
    m_refused += int(page.refused.size());
    m_pageComplete = page.total >= m_settings.pageSize;
    m_toApply = page.entries;
    applySome();
}

void DirectoryClient::applySome()
{
    // A slice at a time, so that the pages are served in between.
    constexpr int kSlice = 1000;
    const QList<Catalogue::DirectoryEntry> slice = m_toApply.mid(0, kSlice);
    m_toApply.remove(0, slice.size());
    int added = 0, updated = 0;
    if (!m_catalogue.putDirectory(slice, &added, &updated)) return finish(false, m_catalogue.error());
    m_added += added;
    m_updated += updated;
    for (const auto& e : slice) m_seen.insert(e.uuid);
    if (!m_toApply.isEmpty()) {
        QTimer::singleShot(0, this, &DirectoryClient::applySome);
        return;
    }
    if (m_pageComplete) {
        m_offset += m_settings.pageSize;
        if (m_offset >= m_settings.maxStations)
            return finish(false, QStringLiteral("the station list has more than %1 stations; stopped, nothing removed").arg(m_settings.maxStations));
        return fetchPage();
    }
    // The whole list is in: what is no longer in it goes, unless the list lost most of the
    // stations at once (an empty or cut list from a broken mirror).
    const int kept = m_catalogue.directoryCount();
    if (m_seen.size() * 2 < kept)
        return finish(false, QStringLiteral("the directory's list holds %1 stations, fewer than half of the %2 kept; nothing removed")
                                 .arg(m_seen.size()).arg(kept));
    int removed = 0;
    if (!m_catalogue.dropDirectoryExcept(m_seen, &removed)) return finish(false, m_catalogue.error());
    m_catalogue.setDirectoryState(kLastRefresh, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    finish(true, QStringLiteral("directory: %1 stations from %2 (%3 new, %4 changed, %5 removed, %6 left out)")
                     .arg(m_catalogue.directoryCount()).arg(m_answering.authority()).arg(m_added).arg(m_updated).arg(removed).arg(m_refused));
}

void DirectoryClient::finish(bool ok, const QString& message)
{
    m_busy = false;
    schedule(ok ? m_settings.intervalMs : std::min(m_settings.retryMs, m_settings.intervalMs));
    emit refreshed(ok, message);
}

void DirectoryClient::stationPlayed(const Station& station)
{
    if (station.source != QLatin1String("directory") || m_clicks >= m_settings.maxClicksInFlight) return;
    const QUrl mirror = !m_answering.isEmpty() ? m_answering : m_mirrors.value(0);
    if (mirror.isEmpty()) return;
    const QString uuid = m_catalogue.directoryUuid(station.slug);
    if (uuid.isEmpty()) return;
    QUrl url = mirror;
    url.setPath(QStringLiteral("/json/url/") + uuid);
    ++m_clicks;
    BoundedGet* get = BoundedGet::start(m_net, url, m_settings.userAgent, m_settings.clickLimits, this);
    connect(get, &BoundedGet::finished, this, [this]() { --m_clicks; });
}
