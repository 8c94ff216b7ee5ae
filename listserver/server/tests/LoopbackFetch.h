// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking a server on the loopback address as the player's engine would, without
// following redirects, and waiting for the whole answer (at most 10 s).
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

struct Fetched {
    int status = 0;
    QByteArray type;
    QByteArray location;
    QByteArray cache;
    QByteArray bytes;
    QString body;
    QString text() const { return body; }
};

inline QNetworkRequest loopbackRequest(quint16 port, const QString& path)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Waits for the reply, takes it apart and deletes it.
inline Fetched takeReply(QNetworkReply* reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    Fetched out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.type = reply->rawHeader("Content-Type");
    out.location = reply->rawHeader("Location");
    out.cache = reply->rawHeader("Cache-Control");
    out.bytes = reply->readAll();
    out.body = QString::fromUtf8(out.bytes);
    reply->deleteLater();
    return out;
}

inline Fetched fetchLoopback(QNetworkAccessManager& net, quint16 port, const QString& path)
{
    return takeReply(net.get(loopbackRequest(port, path)));
}
