// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/net/ApplicationProxy.h"

#include "platform/linux/mediaplayer/SystemProxy.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>

void ApplicationProxy::use(const QString& proxyServer, bool enabled)
{
    // The stored setting, not the desktop's, decides; the web engine follows the
    // application proxy only while the system configuration is off.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    // Only the checked host and port are handed on; anything else means direct.
    const auto address = SystemProxy::parse(proxyServer, enabled);
    const QNetworkProxy next = address ? QNetworkProxy(QNetworkProxy::HttpProxy, address->host, address->port)
                                       : QNetworkProxy(QNetworkProxy::NoProxy);
    const bool changed = !(next == QNetworkProxy::applicationProxy());
    QNetworkProxy::setApplicationProxy(next);
    if (changed && m_changed) m_changed();
}
