// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/tests/StandInStation.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

StandInStation::StandInStation(const QHostAddress& address, QElapsedTimer& clock, QList<Visit>& visits, QObject* parent)
    : QObject(parent), m_address(address), m_clock(clock), m_visits(visits)
{
    m_server.listen(address, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString StandInStation::base() const
{
    return QStringLiteral("http://%1:%2").arg(m_address.toString()).arg(port());
}

QByteArray StandInStation::mp3Frames(int count)
{
    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417 bytes a frame.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    return frame.repeated(count);
}

StandInStation::Answer StandInStation::audio(const QByteArray& type, const QByteArray& bytes)
{
    Answer a;
    a.head = "HTTP/1.0 200 OK\r\nConnection: close";
    if (!type.isEmpty()) a.head += "\r\nContent-Type: " + type;
    a.body = bytes;
    a.stream = true;
    return a;
}

StandInStation::Answer StandInStation::plain(int status, const QByteArray& type, const QByteArray& body, const QByteArray& extraHeaders)
{
    Answer a;
    a.head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nConnection: close\r\nContent-Type: " + type
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + extraHeaders;
    a.body = body;
    return a;
}

void StandInStation::serve(QTcpSocket* socket)
{
    if (socket->property("served").toBool() || !socket->canReadLine()) return;
    const QList<QByteArray> request = socket->readLine().split(' ');
    socket->setProperty("served", true);
    const QString path = QString::fromLatin1(request.value(1));
    const qsizetype index = m_visits.size();
    m_visits.append(Visit{m_address.toString(), path, m_clock.elapsed(), -1});
    connect(socket, &QTcpSocket::disconnected, this, [this, index, socket] {
        if (m_visits[index].ended < 0) m_visits[index].ended = m_clock.elapsed();
        socket->deleteLater();
    });
    const Answer a = m_answers.value(path, plain(404, "text/html", "<html>not here</html>"));
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(a.delayMs, this, [guard, a] {
        if (!guard) return;
        if (!a.head.isEmpty()) guard->write(a.head + "\r\n\r\n" + a.body);
        if (a.stream) {
            auto* feed = new QTimer(guard);
            QObject::connect(feed, &QTimer::timeout, guard, [guard, a] { guard->write(a.body); });
            feed->start(100);
        } else if (!a.hold) {
            guard->disconnectFromHost();
        }
    });
}
