// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/shell/modMAIN.h"

#include "player/core/AppGlobals.h"
#include "common/ProxySetting.h"
#include "platform/IMediaPlayer.h"
#include "platform/INetworkProxy.h"
#include "platform/IRegistry.h"
#include "player/core/PlayerPlatform.h"
#include "player/helpers/WshShell.h"
#include "player/tweaks/clsFUNCTIONS.h"
#include "player/helpers/modFILEINFO.h"
#include "player/helpers/modPATH.h"

namespace modMAIN {

namespace {
const QString kInternetSettings =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\");
}

QString GetAppVersion()
{
    return QStringLiteral("%1.%2.%3").arg(VELMORIA_VERSION_MAJOR).arg(VELMORIA_VERSION_MINOR).arg(VELMORIA_VERSION_REVISION);
}

QString MajorVersionText(const QString& versionText)
{
    QString s = versionText.left(2).trimmed();
    s.remove(QLatin1Char('.'));
    return s;
}

QVariant GetWmpFileVersion(PlayerPlatform& platform)
{
    const QString folder = modPATH::SystemFolder(platform.paths);
    if (folder.isEmpty()) return QStringLiteral("0");
    const QString path = folder + QStringLiteral("/mediaplayer.so");
    if (modPATH::FileExists(path) == vbFalse) return QStringLiteral("0");
    // A component that is there but cannot be loaded (no libmpv) is no player at all.
    if (MajorVersionText(platform.media.versionInfo()) == QStringLiteral("0")) return QStringLiteral("0");
    return MajorVersionText(modFILEINFO::FileVersionText(platform.versions, path, vbFalse));
}

QVariant GetWmpVersion(const IMediaPlayer* control)
{
    if (!control) return QString();
    return MajorVersionText(control->versionInfo());
}

void ProxyLoad(IRegistry& registry, INetworkProxy& proxy, AppGlobals& globals)
{
    WshShell shell(registry);
    const auto server = shell.RegRead(kInternetSettings + QStringLiteral("ProxyServer"));
    const QString text = server && server->type == RegType::Sz ? server->text : QString();
    if (text.size() > 4) {
        const QStringList pieces = text.split(QLatin1Char(':'));
        if (pieces.size() > 0) globals.stProxyHost = pieces.at(0);
        if (pieces.size() > 1) globals.stProxyPort = pieces.at(1);
    }
    const auto enable = shell.RegRead(kInternetSettings + QStringLiteral("ProxyEnable"));
    if (enable) {
        // Stored as a 16-bit integer; a value that does not fit leaves the old one.
        qint64 n = 0;
        bool ok = true;
        if (enable->type == RegType::Dword) n = static_cast<qint32>(enable->dword);
        else if (enable->type == RegType::Sz) n = enable->text.trimmed().toLongLong(&ok);
        else ok = false;
        if (ok && n >= -32768 && n <= 32767) globals.itProxyEnable = static_cast<std::int16_t>(n);
    }
    // What is stored, not what the globals kept, is the proxy in use, switched on by the
    // rule the media component reads it with too.
    const bool on = ProxySetting::enabledBy(enable);
    globals.proxyUnusable = ProxySetting::from(text, on).route == ProxySetting::Route::Unusable;
    proxy.use(text, on);
}

void RunTweak(PlayerPlatform& platform, const IMediaPlayer* control, std::int16_t itIndex, VBool blExecAll)
{
    const QVariant vrWmpVersion = GetWmpVersion(control);
    clsFUNCTIONS functions(platform);
    functions.OpenPlugIn(vrWmpVersion, itIndex, blExecAll);
}

}
