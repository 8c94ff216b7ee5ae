// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/CookieFolder.h"

#include "common/WholeFile.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QWebEngineCookieStore>

namespace {
bool expired(const QNetworkCookie& c)
{
    return !c.isSessionCookie() && c.expirationDate() <= QDateTime::currentDateTimeUtc();
}
}

CookieFolder::CookieFolder(QWebEngineCookieStore* store, const QString& folder, QObject* parent)
    : QObject(parent), m_store(store), m_folder(folder)
{
    QDir().mkpath(m_folder);
    connect(m_store, &QWebEngineCookieStore::cookieAdded, this, &CookieFolder::cookieAdded);
    connect(m_store, &QWebEngineCookieStore::cookieRemoved, this, &CookieFolder::cookieRemoved);
    load();
    if (QDir(m_folder).exists()) m_watcher.addPath(m_folder);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CookieFolder::folderChanged);
}

QString CookieFolder::fileNameFor(const QString& site)
{
    QString name;
    for (const QChar c : site) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-')
            || c == QLatin1Char('_');
        name += plain ? c : QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("_");
    return name + QStringLiteral(".txt");
}

QString CookieFolder::siteOf(const QNetworkCookie& cookie)
{
    QString domain = cookie.domain().toLower();
    while (domain.startsWith(QLatin1Char('.'))) domain.remove(0, 1);
    return domain;
}

void CookieFolder::load()
{
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            if (line.isEmpty()) continue;
            for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(line)) {
                if (cookie.isSessionCookie() || expired(cookie) || cookie.domain().isEmpty()) continue;
                const QString site = siteOf(cookie);
                if (fileNameFor(site) != name) continue;   // a line for another site does not belong here
                m_sites[site].append(cookie);
                QUrl origin;
                origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
                origin.setHost(site);
                origin.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
                m_store->setCookie(cookie, origin);
            }
        }
    }
}

void CookieFolder::cookieAdded(const QNetworkCookie& cookie)
{
    if (cookie.isSessionCookie() || expired(cookie)) return;
    const QString site = siteOf(cookie);
    if (site.isEmpty()) return;
    QList<QNetworkCookie>& cookies = m_sites[site];
    for (QNetworkCookie& known : cookies) {
        if (known.hasSameIdentifier(cookie)) {
            if (known.toRawForm() == cookie.toRawForm()) return;
            known = cookie;
            writeSite(site);
            return;
        }
    }
    cookies.append(cookie);
    writeSite(site);
}

void CookieFolder::cookieRemoved(const QNetworkCookie& cookie)
{
    const QString site = siteOf(cookie);
    const auto found = m_sites.find(site);
    if (found == m_sites.end()) return;
    const qsizetype before = found->size();
    found->removeIf([&](const QNetworkCookie& known) { return known.hasSameIdentifier(cookie); });
    if (found->size() == before) return;
    writeSite(site);
}

void CookieFolder::folderChanged()
{
    // Files removed from outside ("Clear Cookies") take their cookies with them.
    const QDir dir(m_folder);
    for (auto it = m_sites.begin(); it != m_sites.end();) {
        if (it->isEmpty() || dir.exists(fileNameFor(it.key()))) {
            ++it;
            continue;
        }
        const QList<QNetworkCookie> gone = *it;
        const QString site = it.key();
        it = m_sites.erase(it);
        for (const QNetworkCookie& cookie : gone) {
            QUrl origin;
            origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
            origin.setHost(site);
            m_store->deleteCookie(cookie, origin);
        }
    }
    if (!m_watcher.directories().contains(m_folder) && dir.exists()) m_watcher.addPath(m_folder);
}

void CookieFolder::writeSite(const QString& site)
{
    const QString path = QDir(m_folder).filePath(fileNameFor(site));
    const QList<QNetworkCookie> cookies = m_sites.value(site);
    if (cookies.isEmpty()) {
        m_sites.remove(site);
        QFile::remove(path);
        return;
    }
    QByteArray text;
    for (const QNetworkCookie& cookie : cookies) text += cookie.toRawForm(QNetworkCookie::Full) + "\r\n";
    WriteWholeFile(path, text);
}
