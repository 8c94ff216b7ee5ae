// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The proxy that the program's own connections use (the browsers' pages, downloads).
class INetworkProxy {
public:
    virtual ~INetworkProxy() = default;
    // Takes the current user's stored proxy setting into use at once: the "ProxyServer"
    // text as stored, and whether "ProxyEnable" switches it on. A setting that names no
    // usable proxy means a direct connection.
    virtual void use(const QString& proxyServer, bool enabled) = 0;
};
