#include "modIE.h"

#include "AppGlobals.h"
#include "Endpoints.h"
#include "IWebBrowser.h"
#include "frmMAIN.h"
#include "modPATH.h"

#include <QFileInfo>

namespace modIE {

void PrepareBrowser(frmMAIN& window, AppGlobals& globals)
{
    IWebBrowser& web = *window.webMenu;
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
    const QString base = QFileInfo(paths.executablePath()).completeBaseName();
    return QStringLiteral("res://") + modPATH::AppFolder(paths) + base + QStringLiteral(".rcc/") + page;
}

QString ListServerAddress() { return QStringLiteral("http://") + Endpoints::listServer(); }

}
