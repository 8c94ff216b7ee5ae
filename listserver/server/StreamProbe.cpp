// SPDX-License-Identifier: GPL-3.0-or-later
#include "listserver/server/StreamProbe.h"

#include "listserver/server/PlaylistReader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QByteArray mediaType(QNetworkReply* reply)
{
    return reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().split(';').first().trimmed().toLower();
}

// Ends a reply that is not wanted any more. One that has an error already is only let go:
// aborting it would set a second one.
void drop(QNetworkReply* reply, QObject* receiver)
{
    reply->disconnect(receiver);
    if (reply->isRunning() && reply->error() == QNetworkReply::NoError) reply->abort();
    reply->deleteLater();
}

QString failure(QNetworkReply* reply)
{
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("TLS handshake failed");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection closed");
    default: return reply->errorString();
    }
}

} // namespace

StreamProbe::StreamProbe(QNetworkAccessManager& net, const QString& address, Limits limits, QObject* parent)
    : QObject(parent), m_net(net), m_address(address), m_limits(limits)
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        finish(false, QStringLiteral("no audio within %1 s").arg(m_limits.deadlineMs / 1000.0));
    });
}

StreamProbe::~StreamProbe()
{
    if (m_reply) drop(m_reply, this);
}

void StreamProbe::start()
{
    m_deadline.start(m_limits.deadlineMs);
    const QUrl url(m_address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Said asynchronously, as every other result.
        QTimer::singleShot(0, this, [this] { finish(false, QStringLiteral("not an http or https address")); });
        return;
    }
    open(url);
}

void StreamProbe::open(const QUrl& url)
{
    m_url = url;
    m_body.clear();
    QNetworkRequest request(url);
    // Redirects are followed here, each one checked and counted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("velmoria-listserver (station check)"));
    request.setRawHeader("Accept", "*/*");
    // Thousands of stations: none of their cookies is kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    m_reply = m_net.get(request);
    m_reply->setReadBufferSize(m_limits.maxBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &StreamProbe::onData);
    connect(m_reply, &QNetworkReply::finished, this, &StreamProbe::onFinished);
}

bool StreamProbe::isPlaylist() const
{
    const QByteArray type = mediaType(m_reply);
    if (type.contains("mpegurl") || type.contains("scpls") || type.contains("xspf")) return true;
    const QString path = m_url.path().toLower();
    for (const char* ending : {".m3u", ".m3u8", ".pls", ".xspf"})
        if (path.endsWith(QLatin1String(ending))) return true;
    return m_body.startsWith("#EXTM3U") || m_body.startsWith("[playlist]") || m_body.startsWith("[Playlist]");
}

void StreamProbe::onData()
{
    if (m_done || !m_reply) return;
    const qint64 room = m_limits.maxBytes - m_body.size();
    if (room > 0) m_body += m_reply->read(room);
    decide(false);
}

void StreamProbe::onFinished()
{
    if (m_done || !m_reply) return;
    const qint64 room = m_limits.maxBytes - m_body.size();
    if (room > 0) m_body += m_reply->read(room);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error without a status: no connection, no answer.
    if (m_reply->error() != QNetworkReply::NoError && status == 0) {
        finish(false, failure(m_reply));
        return;
    }
    decide(true);
}

void StreamProbe::decide(bool ended)
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool full = m_body.size() >= m_limits.maxBytes;
    if (status >= 300 && status < 400 && m_reply->hasRawHeader("Location")) {
        if (ended) redirect();
        return;
    }
    if (status < 200 || status > 299) {
        // Let go once Qt is done with the answer (or it is too long).
        if (ended || full) finish(false, QStringLiteral("HTTP %1").arg(status));
        return;
    }
    if (isPlaylist()) {
        // A playlist is read whole (within the cap) before it is followed.
        if (ended || full) followPlaylist();
        return;
    }
    const QByteArray type = mediaType(m_reply);
    const bool audioType = type.startsWith("audio/") || type.startsWith("video/") || type == "application/ogg";
    if ((audioType && !m_body.isEmpty()) || looksLikeAudio(m_body)) {
        finish(true, QStringLiteral("audio (%1)").arg(QString::fromLatin1(type.isEmpty() ? QByteArray("no type") : type)));
        return;
    }
    // Enough bytes seen that the start of a stream would have shown, or no more to come.
    if (ended || full || (!audioType && m_body.size() >= 4096))
        finish(false, QStringLiteral("no audio in the answer (%1)").arg(QString::fromLatin1(type.isEmpty() ? QByteArray("no type") : type)));
}

void StreamProbe::followPlaylist()
{
    if (m_body.contains("#EXT-X-")) {
        // HLS: the list is the stream; the player fetches its segments.
        finish(true, QStringLiteral("HLS playlist"));
        return;
    }
    if (m_followed) {
        finish(false, QStringLiteral("a playlist within a playlist"));
        return;
    }
    const PlaylistReader::Result list = PlaylistReader::read(m_body);
    if (!list.error.isEmpty() || list.entries.isEmpty()) {
        finish(false, QStringLiteral("a playlist without a station"));
        return;
    }
    m_followed = true;
    reopen(QUrl(list.entries.first().address, QUrl::StrictMode));
}

void StreamProbe::redirect()
{
    const QUrl to = m_url.resolved(QUrl::fromEncoded(m_reply->rawHeader("Location"), QUrl::StrictMode));
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        finish(false, QStringLiteral("redirect to a non-web address"));
    else if (++m_redirects > m_limits.maxRedirects)
        finish(false, QStringLiteral("too many redirects"));
    else
        reopen(to);
}

void StreamProbe::reopen(const QUrl& url)
{
    drop(m_reply, this);
    m_reply = nullptr;
    open(url);
}

void StreamProbe::finish(bool ok, const QString& reason)
{
    if (m_done) return;
    m_done = true;
    m_deadline.stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        drop(reply, this);
    }
    emit finished(ok, reason);
}

bool StreamProbe::looksLikeAudio(const QByteArray& bytes)
{
    if (bytes.startsWith("OggS") || bytes.startsWith("ID3")) return true;
    // An MPEG audio or ADTS frame header: 11 (MP3) or 12 (AAC) set bits, a valid layer
    // for MP3, and the frame after it where its length says (a stream joined mid-frame).
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4096);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0) continue;
        const int layer = (b[i + 1] >> 1) & 3;
        const bool adts = (b[i + 1] & 0xF6) == 0xF0;
        if (adts) {
            if (i + 6 >= n) return false;
            const int length = ((b[i + 3] & 3) << 11) | (b[i + 4] << 3) | (b[i + 5] >> 5);
            if (length >= 7 && i + length + 1 < n && b[i + length] == 0xFF && (b[i + length + 1] & 0xF6) == 0xF0) return true;
            if (length >= 7 && i + length + 1 >= n) return true;
            continue;
        }
        if (layer == 0 || i + 3 >= n) continue;
        const int bitrateIndex = b[i + 2] >> 4;
        const int rateIndex = (b[i + 2] >> 2) & 3;
        if (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) continue;
        // Two headers in a row with the same version and layer are taken as MP3.
        for (qsizetype j = i + 24; j + 1 < n && j < i + 2900; ++j)
            if (b[j] == 0xFF && b[j + 1] == b[i + 1]) return true;
    }
    return false;
}
