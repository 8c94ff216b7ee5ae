// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/Catalogue.h"
#include "listserver/server/Station.h"
#include "listserver/server/directory/BoundedGet.h"
#include "listserver/server/directory/DirectoryMirrors.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>


// Keeps the directory's stations in the catalogue: finds its mirrors, fetches the station
// list page by page (another mirror when one fails), applies what changed, and refreshes in
// the background. A refresh that fails changes nothing that was there. Also sends the click
// report the directory asks for when one of its stations is played.
class DirectoryClient : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QUrl serverList;            // empty: find the mirrors through the DNS
        bool shuffle = true;        // try the mirrors in random order
        int pageSize = 10000;
        BoundedGet::Limits pageLimits{16 * 1024 * 1024, 30000, 300000};
        qint64 maxTotalBytes = 64 * 1024 * 1024;
        int maxStations = 200000;
        qint64 intervalMs = 24LL * 3600 * 1000;
        qint64 retryMs = 3600LL * 1000;
        int firstDelayMs = 3000;    // after start(), when the last refresh is old
        BoundedGet::Limits clickLimits{64 * 1024, 5000, 10000};
        int maxClicksInFlight = 4;
        QByteArray userAgent;
    };

    DirectoryClient(Catalogue& catalogue, Settings settings, QObject* parent = nullptr);
    ~DirectoryClient() override;

    // Refreshes on a timer from now on: soon when the last refresh is older than the interval.
    void start();
    // Refreshes now unless a refresh is running.
    void refresh();
    bool busy() const { return m_busy; }
    // The click report for a station of the directory; anything else is ignored. Never waits.
    void stationPlayed(const Station& station);
    QList<QUrl> mirrors() const { return m_mirrors; }

    static QByteArray defaultUserAgent();

signals:
    void refreshed(bool ok, const QString& message);

private:
    void mirrorsFound(const QList<QUrl>& mirrors, const QString& error);
    void fetchPage();
    void pageFetched(bool ok, const QByteArray& body, const QString& error);
    void pageFailed(const QString& why);
    void applySome();
    void finish(bool ok, const QString& message);
    void schedule(qint64 ms);

    Catalogue& m_catalogue;
    Settings m_settings;
    QNetworkAccessManager m_net;
    DirectoryMirrors m_discovery;
    QTimer m_timer;
    QList<QUrl> m_mirrors;
    QUrl m_answering;            // the mirror that answered last
    bool m_busy = false;
    int m_mirror = 0;
    int m_offset = 0;
    qint64 m_bytes = 0;
    int m_added = 0, m_updated = 0, m_refused = 0;
    QSet<QString> m_seen;
    QList<Catalogue::DirectoryEntry> m_toApply;
    bool m_pageComplete = false;  // a full page: another may follow
    QString m_lastError;
    QPointer<BoundedGet> m_get;
    int m_clicks = 0;
};
