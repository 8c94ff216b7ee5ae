// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/INetworkProxy.h"
#include <functional>

// The stored proxy as the application proxy of Qt Network, which the update download
// and the web engine both follow (the engine re-reads it before its next request).
class ApplicationProxy : public INetworkProxy {
public:
    // changed runs after each use that gave the application proxy another value.
    explicit ApplicationProxy(std::function<void()> changed = {}) : m_changed(std::move(changed)) {}
    void use(const QString& proxyServer, bool enabled) override;
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
    std::function<void()> m_changed;
};
