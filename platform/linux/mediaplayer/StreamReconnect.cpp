// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/StreamReconnect.h"

#include <QTcpSocket>
#include <QUrl>

namespace {
constexpr int knockMs = 500;
}

StreamReconnect::StreamReconnect(std::function<void()> retry, QObject* parent)
    : QObject(parent), m_retry(std::move(retry))
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &StreamReconnect::tryNow);
    m_knock.setInterval(knockMs);
    connect(&m_knock, &QTimer::timeout, this, &StreamReconnect::knock);
}

StreamReconnect::~StreamReconnect() = default;

bool StreamReconnect::dropped(const QString& address, bool throughProxy)
{
    if (!m_active) {
        m_active = true;
        m_schedule.reset();
        m_sinceDrop.start();
        const QUrl url(address);
        const QString scheme = url.scheme().toLower();
        m_host = url.host();
        m_port = static_cast<quint16>(url.port(scheme == QLatin1String("https") ? 443 : 80));
        // Through a proxy or on another protocol the knock would ask the wrong one.
        if (throughProxy || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            m_host.clear();
    }
    const auto wait = m_schedule.nextWait(m_sinceDrop.elapsed());
    if (!wait) {
        cancel();
        return false;
    }
    m_wait.start(*wait);
    m_refused = false;
    if (!m_host.isEmpty())
        m_knock.start();
    return true;
}

void StreamReconnect::recovered()
{
    cancel();
}

void StreamReconnect::cancel()
{
    m_active = false;
    m_wait.stop();
    m_knock.stop();
    if (m_socket) {
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

void StreamReconnect::tryNow()
{
    m_wait.stop();
    m_knock.stop();
    if (m_socket)
        m_socket->abort();
    if (m_active && m_retry)
        m_retry();
}

void StreamReconnect::knock()
{
    if (!m_socket) {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, [this] {
            m_socket->abort();
            // Someone listens again where nobody did: no need to sit out the wait.
            if (m_refused)
                tryNow();
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::ConnectionRefusedError || e == QAbstractSocket::NetworkError)
                m_refused = true;
        });
    }
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_socket->connectToHost(m_host, m_port);
}
