// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QHostInfo;
class QNetworkAccessManager;

// Finds the directory's mirrors: by default a DNS lookup of the directory's pool name and
// the names of its addresses (reverse lookup), else its server list; or only the server list
// given (a test's stand-in, a private mirror).
class DirectoryMirrors : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPoolName = "all.api.radio-browser.info";

    DirectoryMirrors(QNetworkAccessManager& net, const QByteArray& userAgent, QObject* parent = nullptr);
    // An address answering like the directory's /json/servers; empty: ask the DNS first.
    void setServerList(const QUrl& url) { m_serverList = url; }
    void discover();

    // The mirrors named in a server list: "name" is a host name (https is used) or a whole
    // http/https address. At most 32, each once.
    static QList<QUrl> fromServerList(const QByteArray& json);

signals:
    // In the order found; empty with `error` when there is none.
    void discovered(const QList<QUrl>& mirrors, const QString& error);

private:
    void addressesFound(const QHostInfo& info);
    void nameFound(const QHostInfo& info);
    void fetchServerList(const QUrl& url);
    void finish(const QList<QUrl>& mirrors, const QString& error);

    QNetworkAccessManager& m_net;
    QByteArray m_userAgent;
    QUrl m_serverList;
    QStringList m_names;
    int m_pending = 0;
    int m_round = 0;
    bool m_busy = false;
    QTimer m_dnsTimeout;
};
