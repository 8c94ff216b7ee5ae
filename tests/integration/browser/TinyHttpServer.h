// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

// A loopback HTTP/1.0 server for the browser tests: fixed answers by path, every request
// recorded. Unknown paths get 404 with a short page.
class TinyHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QByteArray extraHeaders;   // complete lines, each ending in CR LF
        bool hold = false;         // never answer: a load that does not end by itself
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;   // names in lower case
    };

    explicit TinyHttpServer(QObject* parent = nullptr);
    bool start();
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const;

    void setAnswer(const QByteArray& path, const Answer& answer) { m_answers.insert(path, answer); }
    void setPage(const QByteArray& path, const QByteArray& html) { m_answers.insert(path, Answer{200, "text/html; charset=utf-8", html, {}, false}); }
    QList<Request> requests;
    int countRequests(const QByteArray& path) const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
};
