// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/HealthChecker.h"

#include "listserver/server/Catalogue.h"

#include <QDateTime>
#include <QNetworkProxyFactory>

namespace {

// The proxy the user's environment names (http_proxy, no_proxy, ...), as for the player.
class EnvironmentProxy : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return systemProxyForQuery(query);
    }
};

QString utc(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODate);
}

} // namespace

HealthChecker::HealthChecker(Catalogue& catalogue, QObject* parent) : HealthChecker(catalogue, Options{}, parent) {}

HealthChecker::HealthChecker(Catalogue& catalogue, Options options, QObject* parent)
    : QObject(parent), m_catalogue(catalogue), m_options(options)
{
    m_net.setProxyFactory(new EnvironmentProxy);
    m_clock.start();
    m_refillTimer.setInterval(m_options.refillMs);
    connect(&m_refillTimer, &QTimer::timeout, this, &HealthChecker::refill);
    m_gapTimer.setSingleShot(true);
    m_gapTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_gapTimer, &QTimer::timeout, this, &HealthChecker::pump);
}

HealthChecker::Item HealthChecker::itemOf(const QString& slug, const QString& address)
{
    return Item{slug, address, QUrl(address).host().toLower()};
}

void HealthChecker::start()
{
    m_refillTimer.start();
    refill();
}

void HealthChecker::refill()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<Station> due = m_catalogue.dueForCheck(utc(now.addSecs(-m_options.okAgainSecs)),
                                                       utc(now.addSecs(-m_options.deadAgainSecs)), m_options.batch);
    m_moreDue = due.size() >= m_options.batch;
    QSet<QString> known(m_running.keyBegin(), m_running.keyEnd());
    for (const Item& item : std::as_const(m_queue)) known.insert(item.slug);
    for (const Station& s : due)
        if (!known.contains(s.slug)) m_queue.append(itemOf(s.slug, s.streamUrl));
    pump();
}

bool HealthChecker::checkNow(const QString& slug)
{
    const auto station = m_catalogue.bySlug(slug);
    if (!station) return false;
    if (m_running.contains(slug)) return true;
    for (qsizetype i = 0; i < m_queue.size(); ++i)
        if (m_queue[i].slug == slug) {
            m_queue.removeAt(i);
            break;
        }
    m_queue.prepend(itemOf(slug, station->streamUrl));
    pump();
    return true;
}

QStringList HealthChecker::queue() const
{
    QStringList out;
    for (const Item& item : m_queue) out << item.slug;
    return out;
}

void HealthChecker::pump()
{
    const qint64 now = m_clock.elapsed();
    qint64 nextFree = -1;
    for (qsizetype i = 0; i < m_queue.size() && m_running.size() < m_options.maxRunning;) {
        const Item item = m_queue[i];
        if (m_busyHosts.contains(item.host)) {
            ++i;
            continue;
        }
        const qint64 freeAt = m_hostFreeAt.value(item.host, 0);
        if (freeAt > now) {
            if (nextFree < 0 || freeAt < nextFree) nextFree = freeAt;
            ++i;
            continue;
        }
        m_queue.removeAt(i);
        m_running.insert(item.slug, item.host);
        m_busyHosts.insert(item.host);
        auto* probe = new StreamProbe(m_net, item.address, m_options.probe, this);
        connect(probe, &StreamProbe::finished, this, [this, probe, item](bool ok, const QString& reason) {
            probe->deleteLater();
            done(item, ok, reason);
        });
        emit checkStarted(item.slug);
        probe->start();
    }
    // A host still in its pause: come back when it ends.
    if (nextFree >= 0 && m_running.size() < m_options.maxRunning)
        m_gapTimer.start(static_cast<int>(std::max<qint64>(1, nextFree - now)));
    if (m_hostFreeAt.size() > 4096) {
        for (auto it = m_hostFreeAt.begin(); it != m_hostFreeAt.end();)
            it = it.value() <= now ? m_hostFreeAt.erase(it) : std::next(it);
    }
}

void HealthChecker::done(const Item& item, bool ok, const QString& reason)
{
    m_running.remove(item.slug);
    m_busyHosts.remove(item.host);
    m_catalogue.setHealth(item.slug, (ok ? QStringLiteral("ok ") : QStringLiteral("dead ")) + utc(QDateTime::currentDateTimeUtc()));
    emit checked(item.slug, ok, reason);
    // The pause counts from when all is done with the host's look.
    m_hostFreeAt.insert(item.host, m_clock.elapsed() + m_options.hostGapMs);
    if (m_queue.isEmpty() && m_running.isEmpty() && m_moreDue) refill();
    else pump();
}
