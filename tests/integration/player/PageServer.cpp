// SPDX-License-Identifier: GPL-3.0-or-later
// A list server of static pages for the end-to-end scripts: serves the files of a folder
// on a loopback port and notes each request's path, one line each, in a log file.
// Usage: page_server <port> <folder> <log>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    QFile log(QString::fromLocal8Bit(argv[3]));
    if (!log.open(QIODevice::Append | QIODevice::Text)) return 1;
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(QByteArray(argv[1]).toUInt()))) {
        std::fprintf(stderr, "page_server: cannot listen on %s\n", argv[1]);
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &folder, &log] {
                if (!s->canReadLine() || s->property("answered").toBool()) return;
                s->setProperty("answered", true);
                const QList<QByteArray> request = s->readLine().trimmed().split(' ');
                const QByteArray path = request.value(1).split('?').value(0);
                log.write(path + '\n');
                log.flush();
                QFile file(folder.filePath(QString::fromUtf8(path.mid(1))));
                if (path.contains("..") || !file.open(QIODevice::ReadOnly)) {
                    s->write("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nnot found");
                } else {
                    const QByteArray body = file.readAll();
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                }
                s->disconnectFromHost();
            });
        }
    });
    return app.exec();
}
