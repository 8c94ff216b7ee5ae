#pragma once
#include "IWebBrowser.h"
#include <QString>
#include <memory>

class QWebEngineProfile;

// Makes the browser controls of the player. They share one profile: off the record, or
// with the disk cache in the cache folder and the persistent cookies as one text file per
// site in the cookies folder (the engine keeps its other site data there too).
class WebEngineBrowserFactory : public IWebBrowserFactory {
public:
    WebEngineBrowserFactory();   // off the record
    WebEngineBrowserFactory(const QString& cacheFolder, const QString& cookieFolder);
    ~WebEngineBrowserFactory() override;

    IWebBrowser* create(QWidget* parent) override;
    QWebEngineProfile* profile() const { return m_profile.get(); }

private:
    std::shared_ptr<QWebEngineProfile> m_profile;
};
