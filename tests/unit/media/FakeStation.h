// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <optional>

// A live station on loopback: to each request its head, a burst of the last `burst` bytes
// of audio, then more whenever it goes on. The head may be sent in pieces.
class FakeStation : public QObject {
public:
    // tls: answer https with that certificate (see selfSigned) instead of plain http.
    FakeStation(const QByteArray& stream, qsizetype burst, QByteArray head, bool closes = false,
                const QSslConfiguration* tls = nullptr)
        : m_stream(stream), m_burst(burst), m_head(std::move(head)), m_closes(closes)
    {
        if (tls) {
            auto* server = new QSslServer(this);
            server->setSslConfiguration(*tls);
            m_server.reset(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        m_server->listen(QHostAddress::LocalHost, 0);
        const auto accept = [this] {
            while (QTcpSocket* s = m_server->nextPendingConnection()) {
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
                if (s->bytesAvailable() > 0)
                    QMetaObject::invokeMethod(s, [s] { emit s->readyRead(); }, Qt::QueuedConnection);
            }
        };
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, accept);
    }
    ~FakeStation() override { m_server.release()->deleteLater(); }
    quint16 port() const { return m_server->serverPort(); }

    // A certificate nobody signed, as many small stations have: made with openssl in dir.
    static std::optional<QSslConfiguration> selfSigned(const QString& dir)
    {
        const QString key = dir + "/key.pem", cert = dir + "/cert.pem";
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                  "/CN=localhost", "-keyout", key, "-out", cert});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return std::nullopt;
        QFile k(key), c(cert);
        if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly))
            return std::nullopt;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setPrivateKey(QSslKey(k.readAll(), QSsl::Rsa));
        config.setLocalCertificate(QSslCertificate(c.readAll()));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        return config;
    }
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
    void stopListening() { m_server->close(); }

    QList<QByteArray> requests;
    qsizetype m_live = 0;
    qsizetype headPiece = 1 << 20;
    // What to send for a request, given the burst; else the fixed head and the burst.
    std::function<QByteArray(const QByteArray& request, const QByteArray& burst)> answer;

private:
    std::unique_ptr<QTcpServer> m_server;
    QByteArray m_stream;
    qsizetype m_burst;
    QByteArray m_head;
    bool m_closes;
    QList<QPointer<QTcpSocket>> m_listeners;
    QHash<QTcpSocket*, QByteArray> m_asking;
};
