#include "WebEngineBrowserFactory.h"
#include "WebEngineBrowser.h"
#include <QWebEngineProfile>

WebEngineBrowserFactory::WebEngineBrowserFactory()
    : m_profile(std::make_shared<QWebEngineProfile>())
{
    WebEngineBrowser::installSchemeHandlers(m_profile.get());
}

WebEngineBrowserFactory::WebEngineBrowserFactory(const QString& cacheFolder, const QString& storageFolder)
    : m_profile(std::make_shared<QWebEngineProfile>(QStringLiteral("velmoria")))
{
    m_profile->setCachePath(cacheFolder);
    m_profile->setPersistentStoragePath(storageFolder);
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    WebEngineBrowser::installSchemeHandlers(m_profile.get());
}

// Browsers hold the profile too, so it goes only after the last of them.
WebEngineBrowserFactory::~WebEngineBrowserFactory() = default;

IWebBrowser* WebEngineBrowserFactory::create(QWidget* parent)
{
    return new WebEngineBrowser(m_profile, parent);
}
