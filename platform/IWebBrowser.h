// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

// Events of the web browser control, delivered on the UI thread.
class IWebBrowserEvents {
public:
    virtual ~IWebBrowserEvents() = default;
    // Before any navigation of the main frame, the custom "stream:" and "command:" schemes
    // included. Setting cancel keeps the current page.
    virtual void BeforeNavigate2(const QString& url, bool& cancel) = 0;
    virtual void NavigateComplete2(const QString& url) = 0;
    virtual void DocumentComplete(const QString& url) = 0;
    virtual void NavigateError(const QString& url, int statusCode) = 0;
    // Document events: return false to suppress the context menu.
    virtual bool oncontextmenu() = 0;
    virtual void onmouseover() = 0;
    // The page asked for a new window (a script's window.open, a link with a target). The
    // control never opens one of its own; a sink that does nothing drops the request.
    virtual void NewWindow3(const QString& url) { (void)url; }
    // The pointer went onto a link (its address) or off it (empty).
    virtual void LinkHovered(const QString& url) { (void)url; }
};

// The web browser control. Document queries run as page script and answer through a
// callback (at once in doubles, a moment later in the real engine); std::nullopt means
// the value could not be read.
class IWebBrowser {
public:
    virtual ~IWebBrowser() = default;
    virtual QWidget* widget() = 0;
    virtual void setEventSink(IWebBrowserEvents* sink) = 0;

    static constexpr int navNoHistory = 2, navNoReadFromCache = 4, navNoWriteToCache = 8;
    virtual void Navigate(const QString& url, int flags) = 0;
    virtual void Stop() = 0;
    virtual void setRegisterAsBrowser(bool on) = 0;
    virtual void setSilent(bool on) = 0;
    // ExecWB zoom (command 19): sets zoom level 0..4 (2 = 100%); returns the output value,
    // the level that was in force before.
    virtual QVariant ExecWBZoom(const QVariant& level) = 0;
    virtual QString LocationURL() const = 0;

    // Queries of the page: done is called exactly once, with nothing when the page could
    // not answer (also when it does not answer in time).
    virtual void queryLinksLength(std::function<void(std::optional<int>)> done) = 0;
    virtual void queryActiveElementText(std::function<void(std::optional<QString>)> done) = 0;
    virtual void clickElement(const QString& name) = 0;   // Document.All(name).Click
};

class IWebBrowserFactory {
public:
    virtual ~IWebBrowserFactory() = default;
    virtual IWebBrowser* create(QWidget* parent) = 0;  // owned by the caller
    // Empties the browsers' own cache of the web (pages, styles, scripts, pictures);
    // false when there is none to reach yet.
    virtual bool clearHttpCache() = 0;
};
