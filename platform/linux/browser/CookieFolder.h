// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>

class QWebEngineCookieStore;

// Keeps the browser's persistent cookies as one text file per site ("<site>.txt", one
// Set-Cookie line per cookie) in the cookies folder. The files are read into the engine at
// start and rewritten as cookies come and go; a file deleted from outside takes that
// site's cookies out of the engine at once. Session cookies stay in memory only.
class CookieFolder : public QObject {
    Q_OBJECT
public:
    CookieFolder(QWebEngineCookieStore* store, const QString& folder, QObject* parent);

    // The file name that holds a site's cookies: only letters, digits, '.', '-', '_'.
    static QString fileNameFor(const QString& site);

private:
    void load();
    void cookieAdded(const QNetworkCookie& cookie);
    void cookieRemoved(const QNetworkCookie& cookie);
    void folderChanged();
    void writeSite(const QString& site);
    static QString siteOf(const QNetworkCookie& cookie);

    QWebEngineCookieStore* m_store;
    QString m_folder;
    QHash<QString, QList<QNetworkCookie>> m_sites;
    QFileSystemWatcher m_watcher;
};
