// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <optional>

class IRegistry;

// The current user's internet proxy as the system settings hold it ("ProxyServer",
// "ProxyEnable"), read afresh at every use so that a change applies to the next stream.
// The stored text is data: only a plain host name or address and a port come out of it.
class SystemProxy {
public:
    struct Address {
        QString host;      // a host name or an IPv4 address, never anything else
        quint16 port = 0;
    };

    explicit SystemProxy(IRegistry& registry);

    // "http://host:port" when a proxy is switched on, else an empty text.
    QString httpProxy() const;

    // The same from the two values: "host:port" or "http=host:port;https=...".
    static QString fromSettings(const QString& server, bool enabled);
    // The web proxy those values name, or nothing when it is off or not a usable address.
    static std::optional<Address> parse(const QString& server, bool enabled);

private:
    IRegistry& m_registry;
};
