#pragma once
#include "IWebBrowser.h"
#include <QString>
#include <memory>

class QWebEngineProfile;

// Makes the browser controls of the player. They share one profile: off the record, or
// with the disk cache and the persistent cookies in the given folders.
class WebEngineBrowserFactory : public IWebBrowserFactory {
public:
    WebEngineBrowserFactory();   // off the record
    WebEngineBrowserFactory(const QString& cacheFolder, const QString& storageFolder);
    ~WebEngineBrowserFactory() override;

    IWebBrowser* create(QWidget* parent) override;
    QWebEngineProfile* profile() const { return m_profile.get(); }

private:
    std::shared_ptr<QWebEngineProfile> m_profile;
};
