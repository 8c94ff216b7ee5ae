// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/net/ApplicationProxy.h"

#include "common/ProxySetting.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>

void ApplicationProxy::use(const QString& proxyServer, bool enabled)
{
    // The stored setting, not the desktop's, decides; the web engine follows the
    // application proxy only while the system configuration is off.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    // Only the checked host and port are handed on; a proxy switched on that cannot be
    // used leads nowhere rather than direct.
    const ProxySetting setting = ProxySetting::from(proxyServer, enabled);
    QNetworkProxy next(QNetworkProxy::NoProxy);
    if (setting.route == ProxySetting::Route::Proxy)
        next = QNetworkProxy(QNetworkProxy::HttpProxy, setting.host, setting.port);
    else if (setting.route == ProxySetting::Route::Unusable)
        next = QNetworkProxy(QNetworkProxy::HttpProxy, QLatin1String(ProxySetting::kNowhereHost), ProxySetting::kNowherePort);
    const bool changed = !(next == QNetworkProxy::applicationProxy());
    QNetworkProxy::setApplicationProxy(next);
    if (changed && m_changed) m_changed();
}
