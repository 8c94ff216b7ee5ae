#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

// A line opened to a stream before the player core asks for it (the pointer rests on its
// link), so that the server's first bytes are already here when it does. It asks as the
// core does (titles included) and closes by itself when nobody takes it in time.
class WarmLine : public QObject {
public:
    WarmLine(const QString& address, const QString& upstreamHost, quint16 upstreamPort, int lifeMs, QObject* parent);

    bool sameWay(const QString& upstreamHost, quint16 upstreamPort) const
    {
        return upstreamHost == m_upstreamHost && upstreamPort == m_upstreamPort;
    }
    // The open line and what came on it so far; nothing when it is not (or no longer) up.
    // Either way this object is done.
    QTcpSocket* take(QByteArray& received);
    void close();

private:
    QTcpSocket* m_socket = nullptr;
    QByteArray m_received;
    QTimer m_life;
    QString m_upstreamHost;
    quint16 m_upstreamPort;
    bool m_asked = false;
};

// The warm lines of one proxy, one per address.
class WarmLines {
public:
    void warm(const QString& address, const QString& upstreamHost, quint16 upstreamPort, int lifeMs, QObject* parent);
    WarmLine* take(const QString& address);

private:
    QHash<QString, QPointer<WarmLine>> m_lines;
};
