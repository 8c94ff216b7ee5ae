// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/WebEngineBrowser.h"
#include "platform/linux/browser/BrowserPage.h"
#include "platform/linux/browser/BrowserView.h"
#include "platform/linux/browser/RefusingSchemeHandler.h"
#include "platform/linux/browser/ResSchemeHandler.h"
#include "common/AddressText.h"
#include "common/RoundHalfEven.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlScheme>
#include <cmath>

namespace {
// Chromium's net::ERR_ABORTED: a navigation we refused or stopped, not a failed one.
constexpr int errAborted = -3;

void registerScheme(const char* name, QWebEngineUrlScheme::Flags flags)
{
    if (QWebEngineUrlScheme::schemeByName(name).name() == name) return;
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(flags);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString addressText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}
}

void WebEngineBrowser::registerSchemes()
{
    // No LocalScheme: pages from the web must be able to link them.
    registerScheme(streamScheme, {});
    registerScheme(commandScheme, {});
    // The resource library's pages are linked from the channel list as well; the handler
    // keeps every address inside the library.
    registerScheme(resScheme, {});
}

void WebEngineBrowser::installSchemeHandlers(QWebEngineProfile* profile, const QString& libraryFile)
{
    profile->installUrlSchemeHandler(streamScheme, new RefusingSchemeHandler(profile));
    profile->installUrlSchemeHandler(commandScheme, new RefusingSchemeHandler(profile));
    profile->installUrlSchemeHandler(resScheme, new ResSchemeHandler(libraryFile, profile));
}

WebEngineBrowser::WebEngineBrowser(std::shared_ptr<QWebEngineProfile> profile, QWidget* parent)
    : m_profile(std::move(profile)), m_life(std::make_shared<Life>())
{
    m_view = new BrowserView(parent);
    m_page = new BrowserPage(m_profile.get(), nullptr);
    m_view->setPage(m_page);

    m_page->setNavigationHandler([this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
        return navigationRequested(url, type, isMainFrame);
    });
    m_page->setMouseOverHandler([this] {
        callSink([](IWebBrowserEvents& sink) { sink.onmouseover(); });
    });
    m_view->setContextMenuHandler([this] {
        bool open = true;
        callSink([&open](IWebBrowserEvents& sink) { open = sink.oncontextmenu(); });
        return open;
    });
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebEngineBrowser::loadingChanged);
    m_loadWatch = new QTimer(this);
    m_loadWatch->setSingleShot(true);
    m_loadWatch->setInterval(loadWatchMs);
    connect(m_loadWatch, &QTimer::timeout, this, &WebEngineBrowser::watchLoad);
    connect(m_page, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        callSink([&url](IWebBrowserEvents& sink) { sink.LinkHovered(url); });
    });
    // Left unanswered, the request is dropped: no embedded window ever opens.
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        const QString url = request.requestedUrl().toString(QUrl::FullyEncoded);
        callSink([&url](IWebBrowserEvents& sink) { sink.NewWindow3(url); });
    });
}

WebEngineBrowser::~WebEngineBrowser()
{
    m_life->alive = false;
    if (m_page) {
        m_page->setNavigationHandler({});
        m_page->setMouseOverHandler({});
        m_page->disconnect(this);
    }
    if (m_view) m_view->setContextMenuHandler({});

    if (m_life->inSink == 0) {
        delete m_view;
        delete m_page;
        return;
    }
    // Destroyed from inside one of our event handlers: the engine is still in a call on
    // the page, so it goes later, and the profile stays until it has gone.
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    if (m_page) {
        auto profile = m_profile;
        connect(m_page, &QObject::destroyed, [profile] {});
        m_page->deleteLater();
    }
}

template <class F> bool WebEngineBrowser::callSink(F&& call)
{
    if (!m_sink) return true;
    auto life = m_life;
    ++life->inSink;
    call(*m_sink);
    --life->inSink;
    return life->alive;
}

QWidget* WebEngineBrowser::widget() { return m_view; }
QWebEngineView* WebEngineBrowser::view() const { return m_view; }

void WebEngineBrowser::setEventSink(IWebBrowserEvents* sink) { m_sink = sink; }

bool WebEngineBrowser::navigationRequested(const QUrl& url, int type, bool isMainFrame)
{
    // Frames raise the event only for the link schemes, which no frame can load anyway.
    const QString scheme = url.scheme().toLower();
    const bool linkScheme = scheme == QLatin1String(streamScheme) || scheme == QLatin1String(commandScheme);
    if (!isMainFrame && !linkScheme) return true;
    // A page that plays or runs commands by itself would do so for anyone on the way
    // to the list server.
    if (linkScheme && !startedByUserOrProgram(url, type)) return false;
    bool cancel = false;
    const QString address = addressText(url);
    callSink([&](IWebBrowserEvents& sink) { sink.BeforeNavigate2(address, cancel); });
    return !cancel;
}

bool WebEngineBrowser::startedByUserOrProgram(const QUrl& url, int type)
{
    if (type == QWebEnginePage::NavigationTypeTyped) {
        const bool own = !m_ownLinkTarget.isEmpty()
                         && url.toString(QUrl::FullyEncoded) == m_ownLinkTarget.toString(QUrl::FullyEncoded);
        m_ownLinkTarget.clear();
        return own;
    }
    // The engine calls a script's change of the location a link click too; only the
    // user's own activation of a link to this very address makes it one.
    return type == QWebEnginePage::NavigationTypeLinkClicked && m_page && m_page->takeLinkActivation(url);
}

void WebEngineBrowser::loadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loading = info.url();
        m_loadEnded = false;
        m_loadWatch->start();
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus: {
        m_loadWatch->stop();
        if (info.isErrorPage()) return;
        // Reported already by the watch: the engine's own report came late.
        const bool reported = m_loadEnded && info.url() == m_loading;
        m_loadEnded = true;
        if (!reported) loadSucceeded(info.url());
        return;
    }
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_loadWatch->stop();
        m_loadEnded = true;
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        m_loadWatch->stop();
        m_loadEnded = true;
        m_clearHistoryOnLoad = false;
        if (info.errorCode() == errAborted && info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain)
            return;
        const QString address = addressText(info.url());
        const int code = info.errorCode();
        callSink([&](IWebBrowserEvents& sink) { sink.NavigateError(address, code); });
        return;
    }
    default:
        return;
    }
}

void WebEngineBrowser::loadSucceeded(const QUrl& url)
{
    if (m_clearHistoryOnLoad) {
        m_clearHistoryOnLoad = false;
        m_page->history()->clear();
    }
    applyZoom();
    const QString address = addressText(url);
    if (!callSink([&](IWebBrowserEvents& sink) { sink.NavigateComplete2(address); })) return;
    callSink([&](IWebBrowserEvents& sink) { sink.DocumentComplete(address); });
}

// A load whose end has not come: when the document of that very address is complete
// (an error page's address is the engine's own), it is the load's end.
void WebEngineBrowser::watchLoad()
{
    if (m_loadEnded || !m_page) return;
    const QUrl loading = m_loading;
    auto life = m_life;
    runQuery(QStringLiteral("(function(){try{return [document.readyState, document.URL];}catch(e){return null;}})()"),
             [this, life, loading](const QVariant& v) {
                 if (!life->alive || m_loadEnded || loading != m_loading) return;
                 const QVariantList state = v.toList();
                 if (state.size() == 2 && state[0].toString() == QLatin1String("complete")
                     && QUrl(state[1].toString()) == loading) {
                     m_loadEnded = true;
                     loadSucceeded(loading);
                     return;
                 }
                 m_loadWatch->start();
             });
}

void WebEngineBrowser::Navigate(const QString& url, int flags)
{
    if (!m_page) return;
    const QUrl target = AddressText::toUrl(url);
    m_clearHistoryOnLoad = (flags & navNoHistory) != 0;
    const QString scheme = target.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool linkScheme = scheme == QLatin1String(streamScheme) || scheme == QLatin1String(commandScheme);
    m_ownLinkTarget = linkScheme ? target : QUrl();
    if (web && (flags & (navNoReadFromCache | navNoWriteToCache))) {
        // The engine has no per-request cache switch; these headers make it fetch afresh.
        QWebEngineHttpRequest request(target);
        request.setHeader("Cache-Control", "no-cache");
        request.setHeader("Pragma", "no-cache");
        m_page->load(request);
    } else {
        m_page->load(target);
    }
}

void WebEngineBrowser::Stop()
{
    if (m_page) m_page->triggerAction(QWebEnginePage::Stop);
}

void WebEngineBrowser::setRegisterAsBrowser(bool on) { m_registerAsBrowser = on; }

void WebEngineBrowser::setSilent(bool on)
{
    if (m_page) m_page->setSilent(on);
}

bool WebEngineBrowser::silent() const { return m_page && m_page->silent(); }

QVariant WebEngineBrowser::ExecWBZoom(const QVariant& level)
{
    bool ok = false;
    const double value = level.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return {};
    const int wanted = RoundToInt32(value);
    if (wanted < 0 || wanted >= static_cast<int>(zoomFactors.size())) return {};
    const int previous = m_zoomLevel;
    m_zoomLevel = wanted;
    applyZoom();
    return previous;
}

void WebEngineBrowser::applyZoom()
{
    const double factor = zoomFactors[static_cast<std::size_t>(m_zoomLevel)];
    if (m_page && std::abs(m_page->zoomFactor() - factor) > 1e-6) m_page->setZoomFactor(factor);
}

QString WebEngineBrowser::LocationURL() const
{
    return m_page ? addressText(m_page->url()) : QString();
}

void WebEngineBrowser::runQuery(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!m_page || m_page->url().isEmpty()) {
        done(QVariant());
        return;
    }
    // A page that never answers (a script stuck in a loop, a renderer gone) still gets
    // an answer: nothing, after queryTimeoutMs. Whichever comes first is the only one.
    auto life = m_life;
    auto pending = std::make_shared<std::function<void(const QVariant&)>>(std::move(done));
    auto answer = [life, pending](const QVariant& result) {
        if (!*pending) return;
        const auto call = std::move(*pending);
        *pending = nullptr;
        if (life->alive) call(result);
    };
    QTimer::singleShot(queryTimeoutMs, m_page, [answer] { answer(QVariant()); });
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, answer);
}

void WebEngineBrowser::queryLinksLength(std::function<void(std::optional<int>)> done)
{
    runQuery(QStringLiteral("(function(){try{return document.links.length;}catch(e){return null;}})()"),
             [done = std::move(done)](const QVariant& v) {
                 const int type = v.typeId();
                 if (type == QMetaType::Int || type == QMetaType::Double || type == QMetaType::LongLong)
                     done(RoundToInt32(v.toDouble()));
                 else
                     done(std::nullopt);
             });
}

void WebEngineBrowser::queryActiveElementText(std::function<void(std::optional<QString>)> done)
{
    runQuery(QStringLiteral("(function(){try{var e=document.activeElement;"
                            "return e?String(e.innerText):null;}catch(x){return null;}})()"),
             [done = std::move(done)](const QVariant& v) {
                 if (v.typeId() == QMetaType::QString)
                     done(v.toString());
                 else
                     done(std::nullopt);
             });
}

void WebEngineBrowser::clickElement(const QString& name)
{
    if (!m_page || m_page->url().isEmpty()) return;
    // The name goes in as a JSON string, never as script text.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact));
    m_page->runJavaScript(
        QStringLiteral("(function(n){try{var e=document.all.namedItem(n);"
                       "if(e&&!e.click&&e.length)e=e[0];if(e&&e.click)e.click();}catch(x){}})(%1[0])")
            .arg(literal),
        QWebEngineScript::ApplicationWorld);
}
