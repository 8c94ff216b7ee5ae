#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

// A live station on loopback: to each request its head, a burst of the last `burst` bytes
// of audio, then more whenever it goes on. The head may be sent in pieces.
class FakeStation : public QObject {
public:
    FakeStation(const QByteArray& stream, qsizetype burst, QByteArray head, bool closes = false)
        : m_stream(stream), m_burst(burst), m_head(std::move(head)), m_closes(closes)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    QByteArray& asked = m_asking[s];
                    asked += s->readAll();
                    if (!asked.contains("\r\n\r\n") || m_listeners.contains(s))
                        return;
                    requests << asked;
                    const QByteArray burst = m_stream.mid(qMax<qsizetype>(0, m_live - m_burst), qMin(m_live, m_burst));
                    const QByteArray sent = answer ? answer(asked, burst) : m_head + burst;
                    for (qsizetype at = 0; at < sent.size(); at += headPiece) {
                        s->write(sent.mid(at, headPiece));
                        s->flush();
                        s->waitForBytesWritten(100);
                    }
                    m_listeners << s;
                    if (m_closes)
                        s->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // The station goes on: every listener gets the next bytes.
    void advance(qsizetype bytes)
    {
        for (const QPointer<QTcpSocket>& s : std::as_const(m_listeners))
            if (s && s->state() == QAbstractSocket::ConnectedState)
                s->write(m_stream.mid(m_live, bytes));
        m_live += bytes;
    }
    int openLines() const
    {
        int n = 0;
        for (const QPointer<QTcpSocket>& s : std::as_const(m_listeners))
            n += s && s->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    void dropAll()
    {
        for (const QPointer<QTcpSocket>& s : std::as_const(m_listeners))
            if (s) s->abort();
        m_listeners.clear();
    }
    void stopListening() { m_server.close(); }

    QList<QByteArray> requests;
    qsizetype m_live = 0;
    qsizetype headPiece = 1 << 20;
    // What to send for a request, given the burst; else the fixed head and the burst.
    std::function<QByteArray(const QByteArray& request, const QByteArray& burst)> answer;

private:
    QTcpServer m_server;
    QByteArray m_stream;
    qsizetype m_burst;
    QByteArray m_head;
    bool m_closes;
    QList<QPointer<QTcpSocket>> m_listeners;
    QHash<QTcpSocket*, QByteArray> m_asking;
};
