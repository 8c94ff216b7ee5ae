// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/RegValue.h"

#include <QString>
#include <optional>

class IRegistry;

// The current user's internet proxy as the registry holds it ("ProxyServer",
// "ProxyEnable"), read by one rule for every connection of the program: the pages, the
// downloads and the streams. The stored text is data: only a plain host name or address
// and a port come out of it.
struct ProxySetting {
    enum class Route {
        Direct,     // switched off, or a per-protocol setting that names no web proxy
        Proxy,      // through host:port
        Unusable,   // switched on, but the stored address cannot be used: nothing connects
    };
    Route route = Route::Direct;
    QString host;       // with Proxy: a host name or an IPv4 address, never anything else
    quint16 port = 0;

    // Where an unusable proxy sends connections: nothing can listen at port 0, so every
    // connection fails instead of going direct behind the user's back.
    static constexpr const char* kNowhereHost = "127.0.0.1";
    static constexpr quint16 kNowherePort = 0;

    // "ProxyEnable" switches the proxy on with any number but 0, stored as a number or as
    // a text; a missing value or one that is no number is off.
    static bool enabledBy(const std::optional<RegValue>& value);
    // The stored server text; "" when there is none or it is no text.
    static QString serverText(const std::optional<RegValue>& value);
    // The route the stored text and switch give.
    static ProxySetting from(const QString& server, bool enabled);
    // Both values read afresh from the current user's internet settings.
    static ProxySetting read(IRegistry& registry);

    // "http://host:port" for a proxy, the nowhere address when unusable, "" for direct.
    QString httpProxy() const;
};
