// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ProxySetting.h"

#include "platform/IRegistry.h"

#include <QStringList>
#include <QUrl>

namespace {
const QString kInternetSettings =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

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

bool isProtocolName(const QString& name)
{
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}

ProxySetting unusable() { return ProxySetting{ProxySetting::Route::Unusable, {}, 0}; }
}

bool ProxySetting::enabledBy(const std::optional<RegValue>& value)
{
    if (!value) return false;
    if (value->type == RegType::Dword) return value->dword != 0;
    if (value->type != RegType::Sz) return false;
    bool ok = false;
    const qlonglong n = value->text.trimmed().toLongLong(&ok);
    return ok && n != 0;
}

QString ProxySetting::serverText(const std::optional<RegValue>& value)
{
    return value && value->type == RegType::Sz ? value->text : QString();
}

ProxySetting ProxySetting::from(const QString& server, bool enabled)
{
    if (!enabled) return {};
    QString text = server.trimmed();
    if (text.contains(QLatin1Char('='))) {
        // One proxy per protocol: the web one serves the pages and the streams; a setting
        // that names none for the web sends the web direct.
        QString web;
        bool named = false;
        const QStringList pairs = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& pair : pairs) {
            const int eq = pair.indexOf(QLatin1Char('='));
            const QString protocol = pair.left(eq).trimmed();
            if (eq <= 0 || !isProtocolName(protocol)) return unusable();   // not such a list at all
            if (protocol.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
                web = pair.mid(eq + 1).trimmed();
                named = true;
            }
        }
        if (!named) return {};
        text = web;
    }
    if (text.isEmpty() || text == QLatin1String(":")) return unusable();
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
        || !url.userInfo().isEmpty() || !(url.path().isEmpty() || url.path() == QLatin1String("/"))
        || url.hasQuery() || url.hasFragment())
        return unusable();
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    const int port = url.port(80);
    if (!isPlainHost(host) || port < 1 || port > 65535)
        return unusable();
    return ProxySetting{Route::Proxy, host, static_cast<quint16>(port)};
}

ProxySetting ProxySetting::read(IRegistry& registry)
{
    const auto server = registry.readValue(RegRoot::CurrentUser, kInternetSettings, QStringLiteral("ProxyServer"));
    const auto enable = registry.readValue(RegRoot::CurrentUser, kInternetSettings, QStringLiteral("ProxyEnable"));
    return from(serverText(server), enabledBy(enable));
}

QString ProxySetting::httpProxy() const
{
    switch (route) {
    case Route::Direct: return {};
    case Route::Proxy: return QStringLiteral("http://%1:%2").arg(host).arg(port);
    case Route::Unusable: return QStringLiteral("http://%1:%2").arg(QLatin1String(kNowhereHost)).arg(kNowherePort);
    }
    return {};
}
