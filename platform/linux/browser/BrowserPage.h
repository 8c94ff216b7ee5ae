// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/linux/browser/LinkActivations.h"
#include <QWebEnginePage>
#include <functional>

// The page of the browser control: hands every navigation request to the control, keeps
// script dialogs away while silent, turns the mouse-over reports of the injected
// document script into a call, and notes which links the user has just activated.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Console text by which the injected script reports a mouse-over.
    static const QString mouseOverMarker;

    BrowserPage(QWebEngineProfile* profile, QObject* parent);

    // Returns whether the navigation may go on.
    using NavigationHandler = std::function<bool(const QUrl&, NavigationType, bool isMainFrame)>;
    void setNavigationHandler(NavigationHandler handler);
    void setMouseOverHandler(std::function<void()> handler);
    void setSilent(bool on) { m_silent = on; }
    bool silent() const { return m_silent; }
    // Whether the user activated a link to this address just now (once per activation).
    bool takeLinkActivation(const QUrl& address) { return m_activations.take(address); }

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
    void installActivationScript();

    NavigationHandler m_navigationHandler;
    std::function<void()> m_mouseOverHandler;
    bool m_silent = false;
    LinkActivations m_activations;
};
