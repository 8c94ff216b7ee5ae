// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/browser/BrowserPage.h"
#include <QColor>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

const QString BrowserPage::mouseOverMarker = QStringLiteral("velmoria:document:onmouseover");

namespace {
// Runs in the application's own script world, so page scripts neither see nor disturb it.
// Reports at most one mouse-over per 100 ms: a sweep over a list crosses many elements.
const char* const mouseOverSource = R"JS(
(function () {
  if (window.velmoriaMouseOver) return;
  window.velmoriaMouseOver = true;
  var last = 0;
  document.addEventListener('mouseover', function () {
    var now = Date.now();
    if (now - last < 100) return;
    last = now;
    console.log('%1');
  }, true);
})();
)JS";
}

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    // Until a page has painted, what lies behind the browser shows, not a white area.
    setBackgroundColor(QColor(Qt::transparent));
    installMouseOverScript();
    installActivationScript();
    // With one renderer for both browsers, the engine now and then creates a document
    // without the scripts of the application's world (seen on the list loaded again by
    // its own command): its links would then never count as the user's. Every loaded
    // document gets them again; they run once per document.
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) return;
        for (const QString& name : {QStringLiteral("velmoria-activations"), QStringLiteral("velmoria-onmouseover")}) {
            const QList<QWebEngineScript> found = scripts().find(name);
            if (!found.isEmpty()) runJavaScript(found.first().sourceCode(), QWebEngineScript::ApplicationWorld);
        }
    });
}

void BrowserPage::installMouseOverScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("velmoria-onmouseover"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromLatin1(mouseOverSource).arg(mouseOverMarker));
    scripts().insert(script);
}

void BrowserPage::installActivationScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("velmoria-activations"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(m_activations.scriptSource());
    scripts().insert(script);
}

void BrowserPage::setNavigationHandler(NavigationHandler handler)
{
    m_navigationHandler = std::move(handler);
}

void BrowserPage::setMouseOverHandler(std::function<void()> handler)
{
    m_mouseOverHandler = std::move(handler);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    return m_navigationHandler ? m_navigationHandler(url, type, isMainFrame) : true;
}

void BrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    if (!m_silent) QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool BrowserPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    return m_silent ? false : QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool BrowserPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                                   const QString& defaultValue, QString* result)
{
    return m_silent ? false : QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceID)
{
    if (level == InfoMessageLevel && m_activations.takeMessage(message)) return;
    if (level == InfoMessageLevel && message == mouseOverMarker) {
        if (m_mouseOverHandler) m_mouseOverHandler();
        return;
    }
    // Script messages are the page's business; a silent browser keeps them to itself.
    if (!m_silent) QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}
