// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/ProfileUrlHistory.h"
#include "platform/linux/browser/WebEngineBrowserFactory.h"
#include <QWebEngineProfile>

bool ProfileUrlHistory::clearHistory()
{
    QWebEngineProfile* profile = m_browsers.profile();
    if (!profile) return false;
    profile->clearAllVisitedLinks();
    return true;
}
