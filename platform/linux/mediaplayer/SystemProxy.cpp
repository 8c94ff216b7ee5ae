// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/SystemProxy.h"

#include "common/ProxySetting.h"

SystemProxy::SystemProxy(IRegistry& registry)
    : m_registry(registry)
{
}

QString SystemProxy::httpProxy() const { return ProxySetting::read(m_registry).httpProxy(); }
