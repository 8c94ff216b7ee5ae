// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IWebBrowser.h"
#include <QString>
#include <memory>

class QWebEngineProfile;
class QWebEnginePage;

// Makes the browser controls of the player. They share one profile: off the record, or
// with the disk cache in the cache folder and the persistent cookies as one text file per
// site in the cookies folder (the engine keeps its other site data there too). The
// profile, and with it the engine and the cookie folder, comes into being with the first
// browser: a process that ends before its window never starts the engine. "res:" pages
// come only from the given resource library.
class WebEngineBrowserFactory : public IWebBrowserFactory {
public:
    explicit WebEngineBrowserFactory(const QString& libraryFile);   // off the record
    WebEngineBrowserFactory(const QString& libraryFile, const QString& cacheFolder, const QString& cookieFolder);
    ~WebEngineBrowserFactory() override;

    IWebBrowser* create(QWidget* parent) override;
    bool clearHttpCache() override;
    // The shared profile; null until the first browser was made.
    QWebEngineProfile* profile() const { return m_profile.get(); }

    // The application proxy changed: the engine takes a change in only after its next
    // web request has asked for it, so one request that never leaves the machine asks
    // now, before the pages' next ones.
    void proxyChanged();

private:
    void makeProfile();

    QString m_libraryFile;
    QString m_cacheFolder;
    QString m_cookieFolder;
    bool m_offTheRecord = true;
    std::shared_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_proxyProbe;   // goes before the profile
};
