// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <utility>

// Stands between the player and a stream server on loopback and cuts the line on
// demand, as a dropped network would: the server keeps running, only the listener's
// connection ends.
class StreamCutter : public QObject {
public:
    StreamCutter(QString host, quint16 port) : m_host(std::move(host)), m_port(port)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

    // The next line gets only what the server sends after its first `bytes` bytes of
    // audio, as from a station that has just started and has little to burst. Titles are
    // not asked for on that line, so that any byte can go.
    void starveNext(qsizetype bytes) { m_starve = bytes; }

    // Resets every open line, both ways; new connections are served again.
    void cut()
    {
        for (const Pair& p : std::as_const(m_pairs)) {
            if (p.client) p.client->abort();
            if (p.upstream) p.upstream->abort();
        }
        m_pairs.clear();
    }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
    };
    void accept()
    {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(client);
            const qsizetype starve = std::exchange(m_starve, 0);
            auto request = [client, starve] {
                QByteArray data = client->readAll();
                if (starve > 0)
                    data.replace("Icy-MetaData: 1\r\n", "");
                return data;
            };
            QObject::connect(client, &QTcpSocket::readyRead, upstream, [upstream, request] {
                if (upstream->state() == QAbstractSocket::ConnectedState)
                    upstream->write(request());
            });
            QObject::connect(upstream, &QTcpSocket::connected, client, [upstream, request] {
                upstream->write(request());
            });
            auto head = std::make_shared<QByteArray>();
            auto skip = std::make_shared<qsizetype>(starve);
            QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream, head, skip] {
                QByteArray data = upstream->readAll();
                if (*skip > 0) {
                    // Pass the answer's head, drop the first audio.
                    const qsizetype headEnd = head->indexOf("\r\n\r\n");
                    if (headEnd < 0) {
                        *head += data;
                        const qsizetype end = head->indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        client->write(head->left(end + 4));
                        data = head->mid(end + 4);
                    }
                    const qsizetype gone = qMin(*skip, data.size());
                    data.remove(0, gone);
                    *skip -= gone;
                }
                client->write(data);
            });
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            QObject::connect(client, &QTcpSocket::disconnected, client, [client] { client->deleteLater(); });
            upstream->connectToHost(m_host, m_port);
            m_pairs.append(Pair{client, upstream});
        }
    }

    QString m_host;
    quint16 m_port;
    QTcpServer m_server;
    QList<Pair> m_pairs;
    qsizetype m_starve = 0;
};
