// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in of the radio directory on a loopback port the system picks: its server list,
// its station list in pages and its click report, each answer open to misbehaving.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>

class DirectoryStandIn : public QObject {
public:
    enum class Kind {
        Normal,         // the whole answer
        Truncated,      // half of what Content-Length announces, then the connection closes
        Stall,          // a few bytes, then nothing while the connection stays open
        Huge,           // far more bytes than any bound, without Content-Length
        HugeAnnounced,  // a Content-Length of a gigabyte, a few bytes, then nothing
        Trickle,        // a blank every 100 ms, never the end
    };
    struct Answer {
        Kind kind = Kind::Normal;
        int status = 200;
        QByteArray body;
    };

    QList<QJsonObject> stations;        // the directory's list, in its order
    QStringList mirrorNames;            // the "name" of each entry of /json/servers
    // Answers before the normal ones: a misbehaving mirror, a garbage page.
    std::function<std::optional<Answer>(const QUrl&)> special;
    QList<QUrl> requests;
    QList<QByteArray> agents;

    DirectoryStandIn()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s]() { take(s); });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    bool asked(const QString& path) const
    {
        for (const QUrl& u : requests)
            if (u.path() == path) return true;
        return false;
    }

    static QJsonObject station(const QString& uuid, const QString& name, const QString& url,
                               const QString& code = QStringLiteral("DE"), const QString& change = QStringLiteral("v1"))
    {
        return QJsonObject{{"stationuuid", uuid}, {"changeuuid", change}, {"name", name}, {"url", url},
                           {"url_resolved", url}, {"countrycode", code}, {"country", "ignored"},
                           {"tags", "news,talk"}, {"codec", "MP3"}, {"bitrate", 128}, {"homepage", "https://example.org/"}};
    }

private:
    Answer normal(const QUrl& url) const
    {
        const QString path = url.path();
        if (path == QLatin1String("/json/servers")) {
            QJsonArray list;
            for (const QString& n : mirrorNames) list.append(QJsonObject{{"ip", "127.0.0.1"}, {"name", n}});
            return {Kind::Normal, 200, QJsonDocument(list).toJson(QJsonDocument::Compact)};
        }
        if (path == QLatin1String("/json/stations")) {
            const QUrlQuery q(url);
            const int offset = q.queryItemValue(QStringLiteral("offset")).toInt();
            const int limit = q.queryItemValue(QStringLiteral("limit")).toInt();
            QJsonArray list;
            for (int i = offset; i < stations.size() && i < offset + limit; ++i) list.append(stations[i]);
            return {Kind::Normal, 200, QJsonDocument(list).toJson(QJsonDocument::Compact)};
        }
        if (path.startsWith(QLatin1String("/json/url/")))
            return {Kind::Normal, 200, R"({"ok":true,"message":"retrieved station url"})"};
        return {Kind::Normal, 404, "[]"};
    }

    void take(QTcpSocket* s)
    {
        QByteArray& buffer = m_buffers[s];
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.clear();
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        const QUrl url(base() + QString::fromLatin1(first.value(1)));
        QByteArray agent;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("user-agent:")) agent = line.mid(11).trimmed();
        requests << url;
        agents << agent;
        std::optional<Answer> a = special ? special(url) : std::nullopt;
        reply(s, a ? *a : normal(url));
    }

    static void reply(QTcpSocket* s, const Answer& a)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: application/json\r\n";
        switch (a.kind) {
        case Kind::Normal:
            s->write(head + "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body);
            s->disconnectFromHost();
            break;
        case Kind::Truncated:
            s->write(head + "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n"
                     + a.body.left(a.body.size() / 2));
            s->disconnectFromHost();
            break;
        case Kind::Stall:
            s->write(head + "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n\r\n" + a.body.left(5));
            break;
        case Kind::Huge: {
            s->write(head + "Connection: close\r\n\r\n[");
            const QByteArray one = QJsonDocument(station(QStringLiteral("00000000-0000-0000-0000-000000000000"),
                                                         QStringLiteral("Filler"), QStringLiteral("http://example.org/f")))
                                       .toJson(QJsonDocument::Compact) + ",";
            s->write(one.repeated(int(8 * 1024 * 1024 / one.size())));
            s->disconnectFromHost();
            break;
        }
        case Kind::Trickle: {
            s->write(head + "Content-Length: 100000\r\n\r\n[");
            auto* drip = new QTimer(s);
            QObject::connect(drip, &QTimer::timeout, s, [s]() { s->write(" "); });
            drip->start(100);
            break;
        }
        case Kind::HugeAnnounced:
            s->write(head + "Content-Length: 1000000000\r\n\r\n[");
            break;
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
