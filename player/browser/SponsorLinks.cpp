// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/browser/SponsorLinks.h"

#include "player/helpers/modEXEC.h"

#include <QUrl>

void SponsorLinks::BeforeNavigate2(const QString& url, bool& cancel)
{
    const QString scheme = QUrl(url).scheme().toLower();
    // The page itself and what it is made of come from the program's own library.
    if (scheme == QLatin1String("res") || url == QLatin1String("about:blank")) return;
    cancel = true;
    openOutside(url);
}

void SponsorLinks::NewWindow3(const QString& url)
{
    openOutside(url);
}

// Only web and mail addresses leave the program: a page must not make the desktop open a
// local file or run a handler of some other scheme.
void SponsorLinks::openOutside(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) return;
    modEXEC::ShellOpen(m_shell, url, 1);
}
