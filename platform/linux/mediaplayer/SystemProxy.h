#pragma once
#include <QString>

class IRegistry;

// The current user's internet proxy as the system settings hold it ("ProxyServer",
// "ProxyEnable"), read afresh at every use so that a change applies to the next stream.
class SystemProxy {
public:
    explicit SystemProxy(IRegistry& registry);

    // "http://host:port" when a proxy is switched on, else an empty text.
    QString httpProxy() const;

    // The same from the two values: "host:port" or "http=host:port;https=...".
    static QString fromSettings(const QString& server, bool enabled);

private:
    IRegistry& m_registry;
};
