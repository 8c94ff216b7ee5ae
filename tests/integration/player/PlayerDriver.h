// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player as its program starts it, in this process, driven as a person drives it:
// used by the end-to-end tests and by the player benchmark.
#include "player/core/AppGlobals.h"
#include "platform/IMediaPlayer.h"
#include "player/app/LinuxPlatform.h"
#include "player/shell/StartUp.h"
#include "platform/linux/browser/WebEngineBrowser.h"
#include "player/shell/frmMAIN.h"
#include "controls/imgButtonX.h"
#include "controls/ControlAccessibility.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

struct PlayerDriver {
    // Waits with a plain event loop: the test library's own wait slows the web engine a lot.
    static bool waitUntil(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms) return false;
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    // A test may put its own service in place of one of the real ones.
    using Adapt = std::function<PlayerPlatform&(PlayerPlatform& real)>;
    PlayerDriver() = default;
    explicit PlayerDriver(Adapt adaptPlatform) : adapt(std::move(adaptPlatform)) {}

    Adapt adapt;
    // Listeners of a mount as the server counts them; -1 when that cannot be read. Asked
    // without an event loop, so it also answers while the player is closing.
    static int listeners(const QString& world, const QString& mount)
    {
        const qsizetype colon = world.lastIndexOf(u':');
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(world.left(colon), world.mid(colon + 1).toUShort());
        if (!socket.waitForConnected(3000)) return -1;
        socket.write("GET /status-json.xsl HTTP/1.0\r\nHost: " + world.toUtf8() + "\r\n\r\n");
        QByteArray reply;
        while (socket.waitForReadyRead(3000)) reply += socket.readAll();
        reply += socket.readAll();
        const QJsonValue sources = QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4))
                                       .object().value(QStringLiteral("icestats")).toObject().value(QStringLiteral("source"));
        const QJsonArray list = sources.isArray() ? sources.toArray() : QJsonArray{sources};
        for (const QJsonValue& s : list)
            if (s.toObject().value(QStringLiteral("listenurl")).toString().endsWith(mount))
                return s.toObject().value(QStringLiteral("listeners")).toInt();
        return -1;
    }

    // As the program does before its first window.
    bool accessible = (ControlAccessibility::install(), true);
    LinuxPlatform services;
    AppGlobals globals;
    StartUp startUp{adapt ? adapt(services.platform()) : services.platform(), globals};
    std::optional<int> status = startUp.Main(QString());

    frmMAIN& window() { return *startUp.window(); }
    IMediaPlayer& media() { return *window().wmpKLX; }
    QWebEngineView* view() { return dynamic_cast<WebEngineBrowser*>(window().webMenu)->view(); }
    QWidget* mouseTarget() { return view()->focusProxy() ? view()->focusProxy() : view(); }

    bool listShown() { return !status && startUp.window() && window().vrChannelCount.toInt() > 3; }

    QVariant js(const QString& script)
    {
        // The answer may come after we gave up waiting: it must not write into this frame.
        auto answer = std::make_shared<std::optional<QVariant>>();
        view()->page()->runJavaScript(script, [answer](const QVariant& v) { *answer = v; });
        waitUntil([&] { return answer->has_value(); }, 5000);
        return answer->value_or(QVariant());
    }

    // Where a person would click the link with that text, in the view's coordinates.
    std::optional<QPoint> linkCentre(const QString& text)
    {
        const QString quoted =
            QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        const QVariantList xy = js(QStringLiteral(
            "(function(t){for (const a of document.links) if (a.innerText.trim() === t) {"
            " a.scrollIntoView({block:'center'}); const r = a.getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; } return null; })(%1)").arg(quoted)).toList();
        if (xy.size() != 2) return std::nullopt;
        const double zoom = view()->zoomFactor();
        return QPoint(qRound(xy[0].toDouble() * zoom), qRound(xy[1].toDouble() * zoom));
    }

    // The pointer rests over the link before the button goes down, as a person's does.
    void hover(QPoint at) { QTest::mouseMove(mouseTarget(), at); }
    void press(QPoint at) { QTest::mouseClick(mouseTarget(), Qt::LeftButton, {}, at); }
    void click(QPoint at)
    {
        hover(at);
        press(at);
    }
    bool clickLink(const QString& text)
    {
        const auto at = linkCentre(text);
        if (!at) return false;
        click(*at);
        return true;
    }

    void pressStop() { QTest::mouseClick(window().cmdStop, Qt::LeftButton, {}, QPoint(10, 10)); }
};
