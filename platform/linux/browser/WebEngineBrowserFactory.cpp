#include "WebEngineBrowserFactory.h"
#include "CookieFolder.h"
#include "WebEngineBrowser.h"
#include <QWebEngineProfile>

WebEngineBrowserFactory::WebEngineBrowserFactory()
    : m_profile(std::make_shared<QWebEngineProfile>())
{
    WebEngineBrowser::installSchemeHandlers(m_profile.get());
}

WebEngineBrowserFactory::WebEngineBrowserFactory(const QString& cacheFolder, const QString& cookieFolder)
    : m_profile(std::make_shared<QWebEngineProfile>(QStringLiteral("velmoria")))
{
    m_profile->setCachePath(cacheFolder);
    m_profile->setPersistentStoragePath(cookieFolder);
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // The engine keeps cookies in memory; the cookie folder's text files make them last.
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    new CookieFolder(m_profile->cookieStore(), cookieFolder, m_profile.get());
    WebEngineBrowser::installSchemeHandlers(m_profile.get());
}

// Browsers hold the profile too, so it goes only after the last of them.
WebEngineBrowserFactory::~WebEngineBrowserFactory() = default;

IWebBrowser* WebEngineBrowserFactory::create(QWidget* parent)
{
    return new WebEngineBrowser(m_profile, parent);
}
