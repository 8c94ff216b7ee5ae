// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/NetworkStream.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <chrono>
#include <mutex>

namespace {
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void initNetwork()
{
    static std::once_flag once;
    std::call_once(once, [] { avformat_network_init(); });
}

// The value of StreamTitle='...'; in an ICY metadata packet.
QString streamTitle(const QByteArray& packet)
{
    static const QByteArray key = "StreamTitle='";
    const qsizetype at = packet.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    qsizetype end = packet.indexOf("';", from);
    if (end < 0)
        end = packet.lastIndexOf('\'');
    if (end < from)
        end = packet.size();
    return QString::fromUtf8(packet.mid(from, qMin(end - from, NetworkStream::kMaxTitle))).trimmed();
}
} // namespace

NetworkStream::NetworkStream(const std::atomic<bool>& cancel) : m_cancel(cancel) {}

NetworkStream::~NetworkStream()
{
    close();
}

int NetworkStream::interrupted(void* self)
{
    const auto* stream = static_cast<NetworkStream*>(self);
    return stream->m_cancel.load() || nowMs() > stream->m_deadline.load() ? 1 : 0;
}

void NetworkStream::setDeadline(int ms)
{
    m_deadline = nowMs() + ms;
}

bool NetworkStream::open(const StreamRequest& request)
{
    close();
    initNetwork();
    m_request = request;
    AVDictionary* options = nullptr;
    // What the player core passes to the same library for a network stream.
    av_dict_set(&options, "user_agent", request.userAgent.constData(), 0);
    if (!request.headers.isEmpty())
        av_dict_set(&options, "headers", request.headers.constData(), 0);
    if (!request.proxy.isEmpty())
        av_dict_set(&options, "http_proxy", request.proxy.toUtf8().constData(), 0);
    av_dict_set(&options, "tls_verify", request.verifyTls ? "1" : "0", 0);
    av_dict_set_int(&options, "timeout", static_cast<int64_t>(request.timeoutMs) * 1000, 0);
    av_dict_set(&options, "icy", "1", 0);
    // A drop is the source's to bridge (trimmed), not the library's to resume blind.
    av_dict_set(&options, "reconnect", "0", 0);
    const AVIOInterruptCB callback{&NetworkStream::interrupted, this};
    setDeadline(request.timeoutMs);
    const int result = avio_open2(&m_io, request.address.toUtf8().constData(), AVIO_FLAG_READ, &callback, &options);
    av_dict_free(&options);
    if (result < 0) {
        m_io = nullptr;
        return false;
    }
    m_contentType = option("mime_type");
    m_hasLength = avio_size(m_io) >= 0;
    return true;
}

qint64 NetworkStream::read(char* buffer, qint64 size)
{
    if (!m_io)
        return -1;
    setDeadline(m_request.timeoutMs);
    const int got = avio_read_partial(m_io, reinterpret_cast<unsigned char*>(buffer),
                                      static_cast<int>(qMin<qint64>(size, 1 << 20)));
    if (got > 0)
        return got;
    return got == AVERROR_EOF || (got == 0 && avio_feof(m_io) && !m_io->error) ? 0 : -1;
}

void NetworkStream::close()
{
    if (m_io)
        avio_closep(&m_io);
}

QByteArray NetworkStream::option(const char* name) const
{
    uint8_t* value = nullptr;
    if (!m_io || av_opt_get(m_io, name, AV_OPT_SEARCH_CHILDREN, &value) < 0 || !value)
        return {};
    QByteArray text(reinterpret_cast<const char*>(value));
    av_free(value);
    return text;
}

QString NetworkStream::title() const
{
    return streamTitle(option("icy_metadata_packet"));
}
