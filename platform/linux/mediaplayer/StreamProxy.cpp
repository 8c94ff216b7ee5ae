#include "platform/linux/mediaplayer/StreamProxy.h"

#include "platform/linux/mediaplayer/HeardAudio.h"
#include "platform/linux/mediaplayer/ProxyLine.h"
#include "platform/linux/mediaplayer/WarmLine.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// Lives on the proxy's thread, with every line.
class StreamProxyServer : public QObject {
public:
    explicit StreamProxyServer(std::function<ProxyLine::Context()> context) : m_context(std::move(context)) {}

    quint16 listen()
    {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server->nextPendingConnection())
                new ProxyLine(client, [this] {
                    ProxyLine::Context c = m_context();
                    c.heard = &m_heard;
                    c.warm = &m_warm;
                    return c;
                }, this);
        });
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }
    void warm(const QString& address)
    {
        // The pointer's report can come after the click it led to: the core already has it.
        for (ProxyLine* line : findChildren<ProxyLine*>(Qt::FindDirectChildrenOnly))
            if (line->address() == address)
                return;
        const ProxyLine::Context c = m_context();
        m_warm.warm(address, c.upstreamHost, c.upstreamPort, StreamProxy::kWarmMs, this);
    }
    void dropAll()
    {
        for (ProxyLine* line : findChildren<ProxyLine*>(Qt::FindDirectChildrenOnly))
            line->abort();
    }

private:
    std::function<ProxyLine::Context()> m_context;
    QTcpServer* m_server = nullptr;
    HeardAudio m_heard;
    WarmLines m_warm;
};

StreamProxy::StreamProxy() = default;

StreamProxy::~StreamProxy()
{
    if (!m_server)
        return;
    QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool StreamProxy::start()
{
    m_server = new StreamProxyServer([this] {
        QMutexLocker lock(&m_mutex);
        return ProxyLine::Context{m_upstreamHost, m_upstreamPort, m_generation.load(), nullptr};
    });
    m_server->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("stream proxy"));
    m_thread.start();
    QMetaObject::invokeMethod(m_server, [this] { m_port = m_server->listen(); }, Qt::BlockingQueuedConnection);
    return m_port != 0;
}

QString StreamProxy::address() const
{
    return m_port ? QStringLiteral("http://127.0.0.1:%1").arg(m_port) : QString();
}

void StreamProxy::setUpstream(const QString& proxy)
{
    const QUrl url(proxy);
    QMutexLocker lock(&m_mutex);
    m_upstreamHost = proxy.isEmpty() ? QString() : url.host();
    m_upstreamPort = static_cast<quint16>(url.port(80));
}

void StreamProxy::warm(const QString& address)
{
    if (!m_server)
        return;
    QMetaObject::invokeMethod(m_server, [server = m_server, address] { server->warm(address); }, Qt::QueuedConnection);
}

void StreamProxy::dropAll()
{
    if (m_server)
        QMetaObject::invokeMethod(m_server, [this] { m_server->dropAll(); }, Qt::BlockingQueuedConnection);
}
