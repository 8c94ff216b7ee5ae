// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

class IRegistry;

// The current user's internet proxy for the streams, read afresh at every use so that a
// change applies to the next stream; the reading is the one the program's own connections
// follow (common/ProxySetting).
class SystemProxy {
public:
    explicit SystemProxy(IRegistry& registry);

    // "http://host:port" when a proxy is switched on (an address nothing answers at when
    // the stored one cannot be used), else an empty text.
    QString httpProxy() const;

private:
    IRegistry& m_registry;
};
