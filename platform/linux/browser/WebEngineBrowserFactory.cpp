// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/WebEngineBrowserFactory.h"
#include "platform/linux/browser/CookieFolder.h"
#include "platform/linux/browser/WebEngineBrowser.h"
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

WebEngineBrowserFactory::WebEngineBrowserFactory(const QString& libraryFile) : m_libraryFile(libraryFile) {}

WebEngineBrowserFactory::WebEngineBrowserFactory(const QString& libraryFile, const QString& cacheFolder,
                                                 const QString& cookieFolder)
    : m_libraryFile(libraryFile), m_cacheFolder(cacheFolder), m_cookieFolder(cookieFolder), m_offTheRecord(false)
{
}

// Browsers hold the profile too, so it goes only after the last of them.
WebEngineBrowserFactory::~WebEngineBrowserFactory() = default;

void WebEngineBrowserFactory::makeProfile()
{
    if (m_offTheRecord) {
        m_profile = std::make_shared<QWebEngineProfile>();
    } else {
        m_profile = std::make_shared<QWebEngineProfile>(QStringLiteral("velmoria"));
        m_profile->setCachePath(m_cacheFolder);
        m_profile->setPersistentStoragePath(m_cookieFolder);
        m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        // The engine keeps cookies in memory; the cookie folder's text files make them last.
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        new CookieFolder(m_profile->cookieStore(), m_cookieFolder, m_profile.get());
    }
    WebEngineBrowser::installSchemeHandlers(m_profile.get(), m_libraryFile);
}

IWebBrowser* WebEngineBrowserFactory::create(QWidget* parent)
{
    if (!m_profile) makeProfile();
    return new WebEngineBrowser(m_profile, parent);
}

bool WebEngineBrowserFactory::clearHttpCache()
{
    // Before the first browser the engine has not started and has cached nothing here.
    if (!m_profile) return false;
    m_profile->clearHttpCache();
    return true;
}

void WebEngineBrowserFactory::proxyChanged()
{
    // Before the first browser there is no engine yet; it reads the proxy when it starts.
    if (!m_profile) return;
    if (!m_proxyProbe) m_proxyProbe = std::make_unique<QWebEnginePage>(m_profile.get());
    // A loopback address is never proxied and nothing listens on this port: the request
    // ends at once, and its proxy look-up has brought the new setting in.
    m_proxyProbe->load(QUrl(QStringLiteral("http://127.0.0.1:3/")));
}
