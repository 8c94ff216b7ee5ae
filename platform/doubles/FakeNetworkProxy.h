// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/INetworkProxy.h"
#include <QList>

// Records every setting taken into use.
class FakeNetworkProxy : public INetworkProxy {
public:
    struct Use {
        QString proxyServer;
        bool enabled;
    };
    QList<Use> uses;

    void use(const QString& proxyServer, bool enabled) override { uses.append({proxyServer, enabled}); }
};
