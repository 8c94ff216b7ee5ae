#include "platform/linux/mediaplayer/ProxyLine.h"

#include "platform/linux/mediaplayer/HeardAudio.h"
#include "platform/linux/mediaplayer/MediaLog.h"
#include "platform/linux/mediaplayer/WarmLine.h"

#include <QTcpSocket>
#include <QUrl>

namespace {
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kChunk = 64 * 1024;
// What the core has not taken yet; more waits at the server.
constexpr qsizetype kClientBacklog = 1024 * 1024;

QByteArray headerValue(const QList<QByteArray>& lines, const QByteArray& name)
{
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

struct Head {
    QList<QByteArray> lines;   // without their line ends
    QByteArray rest;           // what came after the head
};

// A whole head at the start of buffer, taken out of it; nothing while it is incomplete.
std::optional<Head> takeHead(QByteArray& buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    Head head;
    for (const QByteArray& l : buffer.left(end).split('\n'))
        head.lines.append(l.endsWith('\r') ? l.chopped(1) : l);
    head.rest = buffer.mid(end + 4);
    buffer.clear();
    return head;
}

bool hopHeader(const QByteArray& line)
{
    const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
    return name == "connection" || name == "keep-alive" || name == "proxy-connection";
}

// One request per line: both ends learn that the line closes after it.
QByteArray withClose(const QList<QByteArray>& lines, const QByteArray& first)
{
    QByteArray head = first + "\r\n";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines[i].isEmpty() && !hopHeader(lines[i]))
            head += lines[i] + "\r\n";
    }
    return head + "Connection: close\r\n\r\n";
}

// Compressed audio a live server sends as it is: where a new connection continues an
// old one can be found byte for byte.
bool trimmable(const QByteArray& type)
{
    const QByteArray t = type.split(';').value(0).trimmed().toLower();
    return t == "audio/mpeg" || t == "audio/mp3" || t == "audio/aac" || t == "audio/aacp";
}
} // namespace

ProxyLine::ProxyLine(QTcpSocket* client, std::function<Context()> context, QObject* parent)
    : QObject(parent), m_client(client), m_context(std::move(context))
{
    client->setParent(this);
    connect(client, &QTcpSocket::readyRead, this, [this] {
        if (!m_upstream)
            readRequest();
        else if (m_connect && m_upstream->state() == QAbstractSocket::ConnectedState)
            m_upstream->write(m_client->readAll());
    });
    connect(client, &QTcpSocket::bytesWritten, this, &ProxyLine::pump);
    connect(client, &QTcpSocket::disconnected, this, &ProxyLine::abort);
    readRequest();
}

ProxyLine::~ProxyLine() = default;

void ProxyLine::abort()
{
    if (m_upstream)
        m_upstream->abort();
    if (m_client)
        m_client->abort();
    deleteLater();
}

void ProxyLine::fail()
{
    // As if the server could not be reached: the core tells that apart by itself.
    abort();
}

void ProxyLine::readRequest()
{
    m_head += m_client->readAll();
    const std::optional<Head> head = takeHead(m_head);
    if (!head) {
        if (m_head.size() > kMaxHead)
            fail();
        return;
    }
    const QByteArray& rest = head->rest;
    const QList<QByteArray>& trimmed = head->lines;
    const QList<QByteArray> words = trimmed.value(0).split(' ');
    if (words.size() != 3)
        return fail();
    m_now = m_context();
    const QByteArray& method = words[0];
    const QByteArray& target = words[1];
    QString host;
    quint16 port = 0;
    if (method == "CONNECT") {
        m_connect = true;
        const QUrl authority(QStringLiteral("http://") + QString::fromLatin1(target));
        host = authority.host();
        port = static_cast<quint16>(authority.port(443));
        if (m_now.upstreamHost.isEmpty())
            m_toUpstream = rest;
        else
            m_toUpstream = withClose(trimmed, trimmed[0]) + rest;
    } else {
        if (!target.toLower().startsWith("http://"))
            return fail();
        m_address = QString::fromLatin1(target);
        const QUrl url(m_address);
        host = url.host();
        port = static_cast<quint16>(url.port(80));
        const qsizetype slash = target.indexOf('/', 7);
        const QByteArray path = slash < 0 ? QByteArray("/") : target.mid(slash);
        // A server wants the path; a proxy the whole address.
        const QByteArray line = method + ' ' + (m_now.upstreamHost.isEmpty() ? path : target) + ' ' + words[2];
        m_toUpstream = withClose(trimmed, line) + rest;
    }
    if (host.isEmpty() || port == 0)
        return fail();
    if (!m_connect && method == "GET" && adoptWarmLine(trimmed))
        return;
    if (!m_now.upstreamHost.isEmpty()) {
        host = m_now.upstreamHost;
        port = m_now.upstreamPort;
    }
    m_upstream = new QTcpSocket(this);
    connect(m_upstream, &QTcpSocket::connected, this, [this] {
        if (m_connect) {
            // A tunnel: whatever comes back is the client's, the proxy's answer included.
            m_answered = true;
            if (m_now.upstreamHost.isEmpty())
                m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        }
        m_upstream->write(std::exchange(m_toUpstream, QByteArray()));
    });
    watchUpstream();
    m_upstream->connectToHost(host, port);
}

// The core asks for what a line opened ahead already asked for in the same way: that
// line becomes this one's, with what the server sent on it so far.
bool ProxyLine::adoptWarmLine(const QList<QByteArray>& request)
{
    WarmLine* warm = m_now.warm ? m_now.warm->take(m_address) : nullptr;
    if (!warm)
        return false;
    const QByteArray range = headerValue(request, "range");
    const bool same = headerValue(request, "icy-metadata") == "1" && (range.isEmpty() || range == "bytes=0-") &&
                      warm->sameWay(m_now.upstreamHost, m_now.upstreamPort);
    QByteArray early;
    QTcpSocket* socket = same ? warm->take(early) : nullptr;
    if (!same)
        warm->close();
    if (!socket)
        return false;
    socket->setParent(this);
    m_upstream = socket;
    m_early = early;
    watchUpstream();
    if (!m_early.isEmpty() || m_upstream->bytesAvailable() > 0)
        readResponse();
    else if (m_upstream->state() != QAbstractSocket::ConnectedState)
        upstreamGone();
    return true;
}

void ProxyLine::watchUpstream()
{
    // Read from the server only as fast as the core takes it.
    m_upstream->setReadBufferSize(256 * 1024);
    connect(m_upstream, &QTcpSocket::readyRead, this, [this] {
        if (!m_answered && !m_connect)
            readResponse();
        else
            pump();
    });
    connect(m_upstream, &QTcpSocket::disconnected, this, &ProxyLine::upstreamGone);
    connect(m_upstream, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            upstreamGone();
    });
}

void ProxyLine::readResponse()
{
    m_head += std::exchange(m_early, QByteArray());
    m_head += m_upstream->read(qMax<qsizetype>(0, kMaxHead + 1 - m_head.size()));
    const std::optional<Head> head = takeHead(m_head);
    if (!head) {
        if (m_head.size() > kMaxHead)
            fail();
        return;
    }
    const QByteArray& body = head->rest;
    const QList<QByteArray>& lines = head->lines;
    const QList<QByteArray> status = lines.value(0).split(' ');
    m_live = status.value(1) == "200" && headerValue(lines, "content-length").isEmpty() &&
             headerValue(lines, "transfer-encoding").isEmpty() && trimmable(headerValue(lines, "content-type")) &&
             m_now.heard;
    if (m_live) {
        bool ok = false;
        const int interval = headerValue(lines, "icy-metaint").toInt(&ok);
        m_split.emplace(ok ? interval : 0);
        m_join.emplace(ok ? interval : 0);
        m_trim.emplace(m_now.heard->heard(m_address, m_now.generation));
        m_now.heard->begin(m_address, m_now.generation);
    }
    m_answered = true;
    m_client->write(withClose(lines, lines.value(0)));
    if (!body.isEmpty())
        m_client->write(m_live ? passLive(body) : body);
    pump();
}

QByteArray ProxyLine::passLive(const QByteArray& data)
{
    QByteArray audio;
    QList<QByteArray> titles;
    m_split->feed(data, audio, titles);
    for (const QByteArray& t : titles)
        m_join->title(t);
    m_now.heard->append(m_address, audio);
    const QByteArray fresh = m_trim->feed(audio);
    if (!m_reported && !fresh.isEmpty()) {
        m_reported = true;
        if (m_trim->dropped() > 0)
            qCInfo(lcMedia, "reconnected to %s: %lld bytes already heard skipped", qPrintable(m_address),
                   static_cast<long long>(m_trim->dropped()));
    }
    return m_join->join(fresh);
}

void ProxyLine::pump()
{
    if (!m_client || !m_upstream || !m_answered)
        return;
    while (m_upstream->bytesAvailable() > 0 && m_client->bytesToWrite() < kClientBacklog) {
        const QByteArray data = m_upstream->read(kChunk);
        m_client->write(m_live ? passLive(data) : data);
    }
    if (m_upstream->state() == QAbstractSocket::UnconnectedState && m_upstream->bytesAvailable() == 0)
        m_client->disconnectFromHost();
}

void ProxyLine::upstreamGone()
{
    if (!m_answered)
        return fail();
    pump();
}
