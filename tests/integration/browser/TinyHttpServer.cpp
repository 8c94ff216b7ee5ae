// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/browser/TinyHttpServer.h"
#include <QHostAddress>
#include <QTcpSocket>

TinyHttpServer::TinyHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool TinyHttpServer::start()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString TinyHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

int TinyHttpServer::countRequests(const QByteArray& path) const
{
    int n = 0;
    for (const Request& r : requests) n += r.path == path ? 1 : 0;
    return n;
}

void TinyHttpServer::serve(QTcpSocket* socket)
{
    QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
    const int end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffered", buffered);
        return;
    }
    socket->setProperty("buffered", QByteArray());
    const QList<QByteArray> lines = buffered.left(end).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    requests.append(request);

    const QByteArray path = request.path.left(request.path.indexOf('?') < 0 ? request.path.size() : request.path.indexOf('?'));
    const Answer answer = m_answers.value(path, Answer{404, "text/html", "<html><body>Not here</body></html>", {}, false});
    if (answer.hold) return;
    QByteArray reply = "HTTP/1.0 " + QByteArray::number(answer.status) + " X\r\n";
    reply += "Content-Type: " + answer.contentType + "\r\n";
    reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    reply += answer.extraHeaders;
    reply += "Connection: close\r\n\r\n";
    if (request.method != "HEAD") reply += answer.body;
    socket->write(reply);
    socket->disconnectFromHost();
}
