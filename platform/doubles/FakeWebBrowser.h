// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IWebBrowser.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <cmath>
#include <functional>
#include <utility>

// A browser control that loads nothing: it records Navigate, Stop, zoom and click calls,
// answers document queries at once from settable values, and fires each event on demand.
// Zoom follows the real control: levels 0..4 (2 at first); the output is the level in
// force before; any other input changes nothing and gives an empty output.
class FakeWebBrowser : public IWebBrowser {
public:
    struct Navigation {
        QString url;
        int flags = 0;
        bool operator==(const Navigation& o) const { return url == o.url && flags == o.flags; }
    };

    // Recorded calls.
    QList<Navigation> navigations;
    int stopCount = 0;
    QList<QVariant> zoomInputs;
    QList<QString> clickedElements;
    std::optional<bool> registerAsBrowser;
    std::optional<bool> silent;
    // Log of Navigate and Stop in call order: "Navigate <url>", "Stop".
    QList<QString> calls;

    // State the queries answer from; std::nullopt reads as "could not be read".
    std::optional<int> linksLength = 0;
    std::optional<QString> activeElementText = QString();
    QString location;
    int zoomLevel = 2;
    IWebBrowserEvents* sink = nullptr;

    ~FakeWebBrowser() override { delete m_widget.data(); }

    QWidget* widget() override
    {
        if (!m_widget) m_widget = new QWidget;
        return m_widget;
    }
    void setEventSink(IWebBrowserEvents* s) override { sink = s; }

    void Navigate(const QString& url, int flags) override
    {
        navigations.append(Navigation{url, flags});
        calls.append(QStringLiteral("Navigate ") + url);
        location = url;
    }
    void Stop() override
    {
        ++stopCount;
        calls.append(QStringLiteral("Stop"));
    }
    void setRegisterAsBrowser(bool on) override { registerAsBrowser = on; }
    void setSilent(bool on) override { silent = on; }

    QVariant ExecWBZoom(const QVariant& level) override
    {
        zoomInputs.append(level);
        bool ok = false;
        const double value = level.toDouble(&ok);
        if (!ok || !std::isfinite(value)) return {};
        const int wanted = static_cast<int>(std::nearbyint(value));
        if (wanted < 0 || wanted > 4) return {};
        const int previous = zoomLevel;
        zoomLevel = wanted;
        return previous;
    }
    QString LocationURL() const override { return location; }

    void queryLinksLength(std::function<void(std::optional<int>)> done) override { done(linksLength); }
    void queryActiveElementText(std::function<void(std::optional<QString>)> done) override
    {
        if (holdAnswers) {
            heldAnswers.append([this, done] { done(activeElementText); });
            return;
        }
        done(activeElementText);
    }
    // With holdAnswers the page's answers to text queries wait until answerHeld().
    bool holdAnswers = false;
    QList<std::function<void()>> heldAnswers;
    void answerHeld()
    {
        const auto answers = std::exchange(heldAnswers, {});
        for (const auto& answer : answers) answer();
    }
    void clickElement(const QString& name) override { clickedElements.append(name); }

    // Events, as the engine would raise them. Each returns what the handler answered.
    bool fireBeforeNavigate2(const QString& url)
    {
        bool cancel = false;
        if (sink) sink->BeforeNavigate2(url, cancel);
        return cancel;
    }
    void fireNavigateComplete2(const QString& url)
    {
        if (sink) sink->NavigateComplete2(url);
    }
    void fireDocumentComplete(const QString& url)
    {
        if (sink) sink->DocumentComplete(url);
    }
    // A finished page load: NavigateComplete2, then DocumentComplete.
    void fireLoaded(const QString& url)
    {
        location = url;
        fireNavigateComplete2(url);
        fireDocumentComplete(url);
    }
    void fireNavigateError(const QString& url, int statusCode)
    {
        if (sink) sink->NavigateError(url, statusCode);
    }
    bool fireContextMenu() { return sink ? sink->oncontextmenu() : true; }
    void fireMouseOver()
    {
        if (sink) sink->onmouseover();
    }
    void fireNewWindow3(const QString& url)
    {
        if (sink) sink->NewWindow3(url);
    }
    void fireLinkHovered(const QString& url)
    {
        if (sink) sink->LinkHovered(url);
    }

private:
    QPointer<QWidget> m_widget;
};
