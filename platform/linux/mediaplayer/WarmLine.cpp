#include "platform/linux/mediaplayer/WarmLine.h"

#include <QTcpSocket>
#include <QUrl>

namespace {
// More than a burst and the seconds until a click: a line nobody took is no use past it.
constexpr qsizetype kMaxReceived = 2 * 1024 * 1024;
}

WarmLine::WarmLine(const QString& address, const QString& upstreamHost, quint16 upstreamPort, int lifeMs,
                   QObject* parent)
    : QObject(parent), m_upstreamHost(upstreamHost), m_upstreamPort(upstreamPort)
{
    const QUrl url(address);
    const QByteArray target = url.toEncoded();
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() > 0)
        host += ':' + QByteArray::number(url.port());
    const QByteArray request = "GET " + (upstreamHost.isEmpty() ? path : target) + " HTTP/1.1\r\nHost: " + host +
                               "\r\nAccept: */*\r\nIcy-MetaData: 1\r\nConnection: close\r\n\r\n";

    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(0);
    connect(m_socket, &QTcpSocket::connected, this, [this, request] {
        m_socket->write(request);
        m_asked = true;
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        m_received += m_socket->readAll();
        if (m_received.size() > kMaxReceived)
            close();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { close(); });
    m_life.setSingleShot(true);
    connect(&m_life, &QTimer::timeout, this, &WarmLine::close);
    m_life.start(lifeMs);
    if (upstreamHost.isEmpty())
        m_socket->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    else
        m_socket->connectToHost(upstreamHost, upstreamPort);
}

QTcpSocket* WarmLine::take(QByteArray& received)
{
    QTcpSocket* socket = nullptr;
    if (m_socket && m_asked && m_socket->state() == QAbstractSocket::ConnectedState) {
        socket = m_socket;
        socket->disconnect(this);
        socket->setParent(nullptr);
        received = std::exchange(m_received, QByteArray());
        received += socket->readAll();
        m_socket = nullptr;
    }
    close();
    return socket;
}

void WarmLine::close()
{
    m_life.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    deleteLater();
}

void WarmLines::warm(const QString& address, const QString& upstreamHost, quint16 upstreamPort, int lifeMs,
                     QObject* parent)
{
    // Already on its way: resting longer on a link keeps no line open longer.
    if (const auto it = m_lines.constFind(address); it != m_lines.cend() && *it)
        return;
    m_lines.insert(address, new WarmLine(address, upstreamHost, upstreamPort, lifeMs, parent));
}

WarmLine* WarmLines::take(const QString& address)
{
    const QPointer<WarmLine> line = m_lines.take(address);
    return line.data();
}
