// SPDX-License-Identifier: GPL-3.0-or-later
// A list server that misbehaves in one way, for the fault table.
// Usage: fault_server <port> silent|garbage|huge|cut
// Prints "listening" once ready, then "connection" for each connection accepted and
// "closed" when one has ended.
//   silent   accepts and never answers
//   garbage  answers bytes that are no HTTP at all, then closes
//   huge     answers a 20 MB page
//   cut      answers half a page and closes in the middle of it
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    const QByteArray mode = argv[2];
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(QByteArray(argv[1]).toUInt()))) {
        std::fprintf(stderr, "fault_server: cannot listen on %s\n", argv[1]);
        return 1;
    }
    QList<QTcpSocket*> kept;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            // Each connection is logged, so the table knows the program reached us.
            std::printf("connection\n");
            std::fflush(stdout);
            if (mode == "silent") {
                kept << s;   // held open, never read, never answered
                continue;
            }
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, mode] {
                if (s->property("answered").toBool()) return;
                s->setProperty("answered", true);
                if (mode == "garbage") {
                    QByteArray junk(4096, '\0');
                    for (char& c : junk) c = static_cast<char>(QRandomGenerator::global()->bounded(256));
                    s->write(junk);
                } else if (mode == "huge") {
                    const qsizetype size = 20 * 1024 * 1024;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                             QByteArray::number(size) + "\r\nConnection: close\r\n\r\n<html><body>");
                    s->write(QByteArray(size - 12, 'x'));
                } else if (mode == "cut") {
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n"
                             "Connection: close\r\n\r\n<html><body><a href=\"stream:radio1.mp3\">UK - Half");
                }
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, [] {
                std::printf("closed\n");
                std::fflush(stdout);
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
