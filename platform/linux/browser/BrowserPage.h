#pragma once
#include <QWebEnginePage>
#include <functional>

// The page of the browser control: hands every navigation request to the control, keeps
// script dialogs away while silent, and turns the mouse-over reports of the injected
// document script into a call.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Console text by which the injected script reports a mouse-over.
    static const QString mouseOverMarker;

    BrowserPage(QWebEngineProfile* profile, QObject* parent);

    // Returns whether the navigation may go on.
    void setNavigationHandler(std::function<bool(const QUrl&, bool isMainFrame)> handler);
    void setMouseOverHandler(std::function<void()> handler);
    void setSilent(bool on) { m_silent = on; }
    bool silent() const { return m_silent; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    void installMouseOverScript();

    std::function<bool(const QUrl&, bool)> m_navigationHandler;
    std::function<void()> m_mouseOverHandler;
    bool m_silent = false;
};
