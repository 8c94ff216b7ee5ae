// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "listserver/server/StreamProbe.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class Catalogue;

// Looks at the catalogue's stations in the background and writes what it found into their
// health ("ok <time>" or "dead <time>", UTC). A few at a time in all, one at a time per
// host with a pause between two looks at one host; dead stations are looked at again
// sooner than good ones. A reported station goes first.
class HealthChecker : public QObject {
    Q_OBJECT
public:
    struct Options {
        int maxRunning = 4;
        int hostGapMs = 2000;
        int okAgainSecs = 24 * 3600;
        int deadAgainSecs = 3600;
        int refillMs = 60000;
        int batch = 50;
        StreamProbe::Limits probe;
    };

    explicit HealthChecker(Catalogue& catalogue, QObject* parent = nullptr);
    HealthChecker(Catalogue& catalogue, Options options, QObject* parent = nullptr);

    // Takes the stations that are due now, and again every refillMs.
    void start();
    // Puts a station at the head of the queue; false when there is no such station.
    bool checkNow(const QString& slug);
    int running() const { return static_cast<int>(m_running.size()); }
    int queued() const { return static_cast<int>(m_queue.size()); }
    // The stream names waiting, the next one first.
    QStringList queue() const;

signals:
    void checkStarted(const QString& slug);
    void checked(const QString& slug, bool ok, const QString& reason);

private:
    struct Item {
        QString slug;
        QString address;
        QString host;
    };
    void refill();
    void pump();
    void done(const Item& item, bool ok, const QString& reason);
    static Item itemOf(const QString& slug, const QString& address);

    Catalogue& m_catalogue;
    Options m_options;
    QNetworkAccessManager m_net;
    QList<Item> m_queue;
    QHash<QString, QString> m_running;     // slug -> host
    QSet<QString> m_busyHosts;
    QHash<QString, qint64> m_hostFreeAt;   // host -> m_clock time of its next allowed look
    QElapsedTimer m_clock;
    QTimer m_refillTimer;
    QTimer m_gapTimer;
    bool m_moreDue = false;
};
