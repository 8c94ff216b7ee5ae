#include "player/browser/modIE.h"

#include "player/core/AppGlobals.h"
#include "common/Endpoints.h"
#include "platform/IWebBrowser.h"
#include "player/helpers/modPATH.h"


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

}
