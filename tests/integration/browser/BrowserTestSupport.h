// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "tests/integration/browser/TinyHttpServer.h"
#include "platform/linux/browser/WebEngineBrowser.h"
#include "platform/linux/browser/WebEngineBrowserFactory.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// Runs the event loop until the condition holds or the time is up; returns the condition.
// Unlike QTest::qWaitFor it never sleeps between events, which the engine's many round
// trips through the event loop would pay for.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);
// Runs the event loop for that long.
void pause(int ms);

// Readable test output for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Records every event as one line: "Before <url>", "Complete2 <url>", "Document <url>",
// "Error <url> <code>", "ContextMenu", "MouseOver". Cancels the link schemes.
class RecordingSink : public IWebBrowserEvents {
public:
    QStringList events;
    bool cancelLinkSchemes = true;
    bool contextMenuAnswer = false;

    void BeforeNavigate2(const QString& url, bool& cancel) override
    {
        events << QStringLiteral("Before ") + url;
        const QString lower = url.left(8).toLower();
        if (cancelLinkSchemes && (lower.startsWith(QLatin1String("stream:")) || lower.startsWith(QLatin1String("command:"))))
            cancel = true;
    }
    void NavigateComplete2(const QString& url) override { events << QStringLiteral("Complete2 ") + url; }
    void DocumentComplete(const QString& url) override { events << QStringLiteral("Document ") + url; }
    void NavigateError(const QString& url, int code) override
    {
        events << QStringLiteral("Error %1 %2").arg(url).arg(code);
    }
    bool oncontextmenu() override
    {
        events << QStringLiteral("ContextMenu");
        return contextMenuAnswer;
    }
    void onmouseover() override { events << QStringLiteral("MouseOver"); }

    // The events without the document's mouse and menu events.
    QStringList navigation() const
    {
        QStringList out;
        for (const QString& e : events)
            if (e != QLatin1String("MouseOver") && e != QLatin1String("ContextMenu")) out << e;
        return out;
    }

    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& e : events) n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// One factory and one loopback server for the whole run; a fresh browser in a shown
// window for each test.
class BrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Navigates and waits for DocumentComplete of that load.
    bool load(const QString& url, int flags = 0);
    // Evaluates script in the page's own world; an invalid variant on timeout.
    QVariant evaluate(const QString& script);
    // Centre of the element with that id, in view coordinates.
    QPoint centreOf(const QString& id);
    // Clicks there until the page answers (a page takes input only a moment after it has
    // loaded, a frame a moment after its parent); false when it never does.
    bool clickUntil(const QPoint& p, const std::function<bool()>& answered, Qt::MouseButton button = Qt::LeftButton);
    // Moves the pointer over that point of the page, by event: the real pointer of a
    // shared display may lie over another window.
    void hover(const QPoint& p);
    // The widget that receives the view's mouse input.
    QWidget* mouseTarget() const;
    std::optional<int> linksLength();
    std::optional<QString> activeElementText();
    // Lets the engine run for a while: events that should not come would come by then.
    static void settle(int ms = 700) { pause(ms); }

    QWebEngineView* view() const { return browser->view(); }

    static inline std::unique_ptr<WebEngineBrowserFactory> factory;
    static inline std::unique_ptr<TinyHttpServer> server;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<WebEngineBrowser> browser;
    RecordingSink sink;
};

// The folder of the test resource library, ending in "/".
QString libraryFolder();
