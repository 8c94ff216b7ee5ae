// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IWebBrowser.h"
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <array>
#include <memory>

class BrowserPage;
class BrowserView;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

// The web browser control on Qt WebEngine: a view with a page of its own, sharing the
// profile that its factory made.
//
// Addresses reach the events in their fully encoded form, so a link written
// "stream:Serbia Radio" or "stream:Serbia%20Radio" reads "stream:Serbia%20Radio", and the
// scheme is in lower case. BeforeNavigate2 comes for every navigation of the main frame
// and for the link schemes in frames. A load that succeeds raises NavigateComplete2, then
// DocumentComplete; one that fails raises NavigateError with the HTTP status (400 and
// above) or the engine's network error (negative). A navigation cancelled by the handler
// or stopped by Stop raises nothing more.
//
// A "stream:" or "command:" address reaches BeforeNavigate2 only when the user started
// that navigation (a click, a key or the accessibility interface on a link to exactly
// that address, just before) or the program itself asked for it with Navigate. One that
// the page's own script starts (by setting the location, a timer, a form, a new window)
// is cancelled and raises nothing.
class WebEngineBrowser : public QObject, public IWebBrowser {
    Q_OBJECT
public:
    static constexpr const char* streamScheme = "stream";
    static constexpr const char* commandScheme = "command";
    static constexpr const char* resScheme = "res";
    // Zoom factors of the five zoom levels; level 2 is 100 %.
    static constexpr std::array<double, 5> zoomFactors{0.75, 0.875, 1.0, 1.25, 1.5};
    static constexpr int defaultZoomLevel = 2;

    // Registers the schemes "stream", "command" and "res"; call once, before the
    // QApplication is created.
    static void registerSchemes();
    // Installs the handlers of those schemes on a profile; they are owned by the profile.
    static void installSchemeHandlers(QWebEngineProfile* profile, const QString& libraryFile);

    // How long a query waits for the page's answer before it answers nothing.
    static constexpr int queryTimeoutMs = 2000;
    // How often a load that has not ended is looked at: the engine on a starved GPU
    // thread can leave a page that has wholly arrived without reporting its end.
    static constexpr int loadWatchMs = 3000;

    WebEngineBrowser(std::shared_ptr<QWebEngineProfile> profile, QWidget* parent);
    ~WebEngineBrowser() override;

    QWidget* widget() override;
    void setEventSink(IWebBrowserEvents* sink) override;
    void Navigate(const QString& url, int flags) override;
    void Stop() override;
    void setRegisterAsBrowser(bool on) override;
    void setSilent(bool on) override;
    QVariant ExecWBZoom(const QVariant& level) override;
    QString LocationURL() const override;
    void queryLinksLength(std::function<void(std::optional<int>)> done) override;
    void queryActiveElementText(std::function<void(std::optional<QString>)> done) override;
    void clickElement(const QString& name) override;

    bool registerAsBrowser() const { return m_registerAsBrowser; }
    bool silent() const;
    int zoomLevel() const { return m_zoomLevel; }
    QWebEngineView* view() const;

private:
    // What outlives this object for the engine's callbacks: whether it is still there and
    // whether an event handler of ours is running right now.
    struct Life {
        bool alive = true;
        int inSink = 0;
    };

    bool navigationRequested(const QUrl& url, int type, bool isMainFrame);
    bool startedByUserOrProgram(const QUrl& url, int type);
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void loadSucceeded(const QUrl& url);
    void watchLoad();
    // Calls the sink; returns false when the handler destroyed this browser.
    template <class F> bool callSink(F&& call);
    void runQuery(const QString& script, std::function<void(const QVariant&)> done);
    void applyZoom();

    std::shared_ptr<QWebEngineProfile> m_profile;
    std::shared_ptr<Life> m_life;
    QPointer<BrowserView> m_view;
    QPointer<BrowserPage> m_page;
    IWebBrowserEvents* m_sink = nullptr;
    bool m_registerAsBrowser = true;
    bool m_clearHistoryOnLoad = false;
    QUrl m_ownLinkTarget;   // a link address the program navigates to itself
    int m_zoomLevel = defaultZoomLevel;
    // The main frame's load under way, and whether its end was reported already.
    QUrl m_loading;
    bool m_loadEnded = true;
    QTimer* m_loadWatch = nullptr;
};
