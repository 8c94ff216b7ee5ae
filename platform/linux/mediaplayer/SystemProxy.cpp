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

QString SystemProxy::fromSettings(const QString& server, bool enabled)
{
    QString text = server.trimmed();
    if (!enabled || text.isEmpty())
        return {};
    if (text.contains(QLatin1Char('='))) {
        // One proxy per protocol: the web one serves the streams.
        QString web;
        const QStringList pairs = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& pair : pairs) {
            const int eq = pair.indexOf(QLatin1Char('='));
            if (eq > 0 && pair.left(eq).trimmed().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
                web = pair.mid(eq + 1).trimmed();
        }
        text = web;
        if (text.isEmpty())
            return {};
    }
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return {};
    return QStringLiteral("http://%1:%2").arg(url.host(QUrl::FullyEncoded)).arg(url.port(80));
}
