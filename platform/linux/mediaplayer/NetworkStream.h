// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/linux/mediaplayer/StreamRequest.h"

#include <QByteArray>
#include <QString>
#include <atomic>

struct AVIOContext;

// One answer of a stream server, read through libavformat's own I/O: the client the
// player core itself uses, so whatever the core alone can open (ICY status lines, bare
// LF heads, chunked bodies, redirects, TLS, proxies) opens here too. The in-band titles
// come out of the audio as the core would see them.
class NetworkStream {
public:
    // cancel: when it turns true, a blocked open or read returns at once.
    explicit NetworkStream(const std::atomic<bool>& cancel);
    ~NetworkStream();
    NetworkStream(const NetworkStream&) = delete;
    NetworkStream& operator=(const NetworkStream&) = delete;

    bool open(const StreamRequest& request);
    // Some bytes (> 0) as soon as there are any, 0 at the end of the answer, < 0 on an
    // error, a time-out or a cancel.
    qint64 read(char* buffer, qint64 size);
    void close();

    QByteArray contentType() const { return m_contentType; }
    bool hasLength() const { return m_hasLength; }
    // The latest "StreamTitle" the server sent in band, empty while none came.
    QString title() const;

    static constexpr qsizetype kMaxTitle = 4096;

private:
    static int interrupted(void* self);
    void setDeadline(int ms);
    QByteArray option(const char* name) const;

    const std::atomic<bool>& m_cancel;
    std::atomic<qint64> m_deadline{0};   // ms since the epoch of a steady clock
    AVIOContext* m_io = nullptr;
    StreamRequest m_request;
    QByteArray m_contentType;
    bool m_hasLength = false;
};
