// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/SystemProxy.h"

#include "platform/IRegistry.h"

#include <QStringList>
#include <QUrl>

namespace {
const QString kInternetSettings =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
}

SystemProxy::SystemProxy(IRegistry& registry)
    : m_registry(registry)
{
}

QString SystemProxy::httpProxy() const
{
    const auto server = m_registry.readValue(RegRoot::CurrentUser, kInternetSettings, QStringLiteral("ProxyServer"));
    const auto enable = m_registry.readValue(RegRoot::CurrentUser, kInternetSettings, QStringLiteral("ProxyEnable"));
    if (!server || server->type != RegType::Sz || !enable)
        return {};
    const bool on = enable->type == RegType::Dword ? enable->dword != 0
                                                   : enable->text.trimmed() == QLatin1String("1");
    return fromSettings(server->text, on);
}

namespace {
// Letters, digits, "-" and "." only, in labels that neither begin nor end with "-":
// nothing that a consumer could read as an option, a scheme or a second address.
bool isPlainHost(const QString& host)
{
    if (host.isEmpty() || host.size() > 253) return false;
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63) return false;
        if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-'))) return false;
        for (const QChar c : label)
            if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('-')))
                return false;
    }
    return true;
}
}

std::optional<SystemProxy::Address> SystemProxy::parse(const QString& server, bool enabled)
{
    QString text = server.trimmed();
    if (!enabled || text.isEmpty())
        return std::nullopt;
    if (text.contains(QLatin1Char('='))) {
        // One proxy per protocol: the web one serves the pages and the streams.
        QString web;
        const QStringList pairs = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& pair : pairs) {
            const int eq = pair.indexOf(QLatin1Char('='));
            if (eq > 0 && pair.left(eq).trimmed().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
                web = pair.mid(eq + 1).trimmed();
        }
        text = web;
        if (text.isEmpty())
            return std::nullopt;
    }
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
        || !url.userInfo().isEmpty() || !(url.path().isEmpty() || url.path() == QLatin1String("/"))
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    const int port = url.port(80);
    if (!isPlainHost(host) || port < 1 || port > 65535)
        return std::nullopt;
    return Address{host, static_cast<quint16>(port)};
}

QString SystemProxy::fromSettings(const QString& server, bool enabled)
{
    const auto address = parse(server, enabled);
    if (!address)
        return {};
    return QStringLiteral("http://%1:%2").arg(address->host).arg(address->port);
}
