// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/app/ProcessSetup.h"

#include "platform/linux/browser/RenderPath.h"
#include "platform/linux/browser/WebEngineBrowser.h"
#include "platform/linux/core/ShaderCacheGuard.h"

#include <QLoggingCategory>

namespace ProcessSetup {

RenderPath::Early beforeApplication()
{
    // The web engine describes its set-up at every start; a user has no use for it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The engine's own diagnostics (GPU fallbacks and the like) are not for the user's
    // terminal; a user who sets the engine's flags keeps them as set. One renderer for
    // both browsers.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3 --renderer-process-limit=1");
    ShaderCacheGuard::apply();
    WebEngineBrowser::registerSchemes();
    return RenderPath::decideEarly();
}

void beforeWindows(const RenderPath::Early& early) { RenderPath::choose(early); }

}
