// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/directory/DirectoryMirrors.h"

#include "listserver/server/directory/BoundedGet.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kMaxMirrors = 32;

BoundedGet::Limits listLimits()
{
    BoundedGet::Limits l;
    l.maxBytes = 256 * 1024;
    l.stallMs = 10000;
    l.totalMs = 20000;
    return l;
}

} // namespace

DirectoryMirrors::DirectoryMirrors(QNetworkAccessManager& net, const QByteArray& userAgent, QObject* parent)
    : QObject(parent), m_net(net), m_userAgent(userAgent)
{
    m_dnsTimeout.setSingleShot(true);
    connect(&m_dnsTimeout, &QTimer::timeout, this, [this]() {
        // Take the names found so far; a lookup that never ends is left behind.
        ++m_round;
        m_pending = 0;
        if (!m_names.isEmpty()) {
            QList<QUrl> mirrors;
            for (const QString& name : std::as_const(m_names)) mirrors << QUrl(QStringLiteral("https://") + name);
            return finish(mirrors, QString());
        }
        fetchServerList(QUrl(QStringLiteral("https://%1/json/servers").arg(QLatin1String(kPoolName))));
    });
}

QList<QUrl> DirectoryMirrors::fromServerList(const QByteArray& json)
{
    QList<QUrl> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    for (const QJsonValue& v : doc.array()) {
        const QString name = v.toObject().value(QLatin1String("name")).toString().trimmed();
        if (name.isEmpty() || name.size() > 255) continue;
        QUrl url(name.contains(QLatin1String("://")) ? name : QStringLiteral("https://") + name, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            continue;
        for (const QChar c : name)
            if (c.unicode() < 0x21 || c.unicode() == 0x7f) url.clear();
        if (url.isEmpty()) continue;
        url = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
        if (!out.contains(url)) out << url;
        if (out.size() == kMaxMirrors) break;
    }
    return out;
}

void DirectoryMirrors::discover()
{
    if (m_busy) return;
    m_busy = true;
    if (!m_serverList.isEmpty()) return fetchServerList(m_serverList);
    m_names.clear();
    const int round = ++m_round;
    m_dnsTimeout.start(10000);
    QHostInfo::lookupHost(QLatin1String(kPoolName), this, [this, round](const QHostInfo& info) {
        if (round == m_round) addressesFound(info);
    });
}

void DirectoryMirrors::addressesFound(const QHostInfo& info)
{
    const int round = m_round;
    const QList<QHostAddress> addresses = info.addresses().mid(0, kMaxMirrors);
    m_pending = int(addresses.size());
    if (m_pending == 0) {
        m_dnsTimeout.stop();
        ++m_round;
        return fetchServerList(QUrl(QStringLiteral("https://%1/json/servers").arg(QLatin1String(kPoolName))));
    }
    for (const QHostAddress& a : addresses)
        QHostInfo::lookupHost(a.toString(), this, [this, round](const QHostInfo& named) {
            if (round == m_round) nameFound(named);
        });
}

void DirectoryMirrors::nameFound(const QHostInfo& info)
{
    // A reverse lookup that finds no name gives the address back: https needs the name.
    const QString name = info.hostName().toLower();
    if (info.error() == QHostInfo::NoError && !name.isEmpty() && QHostAddress(name).isNull() && !m_names.contains(name))
        m_names << name;
    if (--m_pending > 0) return;
    m_dnsTimeout.stop();
    ++m_round;
    if (m_names.isEmpty())
        return fetchServerList(QUrl(QStringLiteral("https://%1/json/servers").arg(QLatin1String(kPoolName))));
    QList<QUrl> mirrors;
    for (const QString& n : std::as_const(m_names)) mirrors << QUrl(QStringLiteral("https://") + n);
    finish(mirrors, QString());
}

void DirectoryMirrors::fetchServerList(const QUrl& url)
{
    BoundedGet* get = BoundedGet::start(m_net, url, m_userAgent, listLimits(), this);
    connect(get, &BoundedGet::finished, this, [this, url](bool ok, const QByteArray& body, const QString& error) {
        if (!ok) return finish({}, QStringLiteral("%1: %2").arg(url.toString(), error));
        const QList<QUrl> mirrors = fromServerList(body);
        finish(mirrors, mirrors.isEmpty() ? QStringLiteral("%1 names no mirror").arg(url.toString()) : QString());
    });
}

void DirectoryMirrors::finish(const QList<QUrl>& mirrors, const QString& error)
{
    m_busy = false;
    emit discovered(mirrors, error);
}
