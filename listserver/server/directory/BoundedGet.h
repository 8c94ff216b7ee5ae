// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One GET whose answer is bounded in size and time: more bytes than allowed, a stall or a
// request that takes too long ends it as a failure. It deletes itself once it has said
// finished().
class BoundedGet : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 16 * 1024 * 1024;
        int stallMs = 30000;    // no byte for this long
        int totalMs = 300000;   // the whole answer
    };

    static BoundedGet* start(QNetworkAccessManager& net, const QUrl& url, const QByteArray& userAgent,
                             const Limits& limits, QObject* parent = nullptr);
    void abort();

signals:
    // `ok` only for a complete 200 answer within the bounds.
    void finished(bool ok, const QByteArray& body, const QString& error);

private:
    BoundedGet(const Limits& limits, QObject* parent);
    void take();
    void done(bool ok, const QString& error);

    Limits m_limits;
    QNetworkReply* m_reply = nullptr;
    QByteArray m_body;
    QTimer m_stall;
    QTimer m_total;
    bool m_done = false;
};
