// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>

// How a stream is asked for: the same for the core and for the component's own source,
// so that a source opened ahead gets the answer the core would have got.
struct StreamRequest {
    QString address;
    QByteArray userAgent;
    QByteArray headers;      // extra request lines, each ending in CR LF
    QString proxy;           // "http://host:port", or empty to go straight to the server
    bool verifyTls = false;
    int timeoutMs = 5000;    // for the answer and for every read

    bool operator==(const StreamRequest&) const = default;
};
