// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/browser/modIE.h"

#include "player/core/AppGlobals.h"
#include "common/Endpoints.h"
#include "platform/IWebBrowser.h"
#include "player/core/PlayerPlatform.h"
#include "player/helpers/WshShell.h"
#include "player/helpers/modPATH.h"
#include "player/shell/modMAIN.h"


namespace modIE {

void PrepareBrowser(IWebBrowser& web, AppGlobals& globals)
{
    web.setRegisterAsBrowser(false);
    web.setSilent(true);
    web.Stop();
    globals.vrZoom = web.ExecWBZoom(1);
    web.Stop();
    web.ExecWBZoom(2);
    web.Stop();
}

QString ResourcePage(ISystemPaths& paths, const QString& page)
{
    return QStringLiteral("res://") + modPATH::AppFolder(paths) + modPATH::ExeBaseName(paths) + QStringLiteral(".rcc/") + page;
}

QString ListServerAddress() { return QStringLiteral("http://") + Endpoints::listServer(); }

void ApplyProxy(PlayerPlatform& platform, AppGlobals& globals, const QString& host, const QString& port,
                std::int16_t enable)
{
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\");
    {
        WshShell shell(platform.registry);
        shell.RegWrite(key + QStringLiteral("ProxyServer"), host + QStringLiteral(":") + port, QStringLiteral("REG_SZ"));
        shell.RegWrite(key + QStringLiteral("ProxyEnable"), static_cast<int>(enable), QStringLiteral("REG_DWORD"));
    }
    modMAIN::ProxyLoad(platform.registry, platform.proxy, globals);
}

}
