// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

// Stations on loopback for the health checker's tests: each path answers in its own way
// (audio, an error, a page, a stall, ...), and every request is noted with the time it
// came and the time its connection ended, so that tests can see what ran at once.
class StandInStation : public QObject {
    Q_OBJECT
public:
    struct Answer {
        QByteArray head;       // status line and headers, without the blank line; empty: say nothing
        QByteArray body;       // sent after the head
        bool stream = false;   // keep sending `body` every 100 ms, never end
        bool hold = false;     // keep the connection open after the body
        int delayMs = 0;       // wait this long before answering
    };
    struct Visit {
        QString host;
        QString path;
        qint64 came = 0;
        qint64 ended = -1;
    };

    // Times are taken from `clock`, shared between stand-ins.
    StandInStation(const QHostAddress& address, QElapsedTimer& clock, QList<Visit>& visits, QObject* parent = nullptr);
    quint16 port() const { return m_server.serverPort(); }
    QString base() const;
    void answer(const QString& path, Answer a) { m_answers.insert(path, a); }

    static QByteArray mp3Frames(int count);
    static Answer audio(const QByteArray& type, const QByteArray& bytes);
    static Answer plain(int status, const QByteArray& type, const QByteArray& body, const QByteArray& extraHeaders = {});

private:
    void serve(class QTcpSocket* socket);

    QTcpServer m_server;
    QHostAddress m_address;
    QElapsedTimer& m_clock;
    QList<Visit>& m_visits;
    QHash<QString, Answer> m_answers;
};
