// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/browser/BrowserTestSupport.h"
#include <QWebEngineHistory>

namespace {
class BrowserControlTest : public BrowserTest {};
}

TEST_F(BrowserControlTest, ZoomLevelsGiveTheLevelBeforeAndSetTheirFactor)
{
    struct Step {
        QVariant input;
        QVariant output;
        double factor;
    };
    const Step steps[] = {
        {1, 2, 0.875},
        {2, 1, 1.0},
        {0, 2, 0.75},
        {4, 0, 1.5},
        {QStringLiteral("3"), 4, 1.25},
        {2.5, 3, 1.0},            // halves go to the even level
        {5, QVariant(), 1.0},     // out of range: nothing changes
        {-1, QVariant(), 1.0},
        {QStringLiteral("big"), QVariant(), 1.0},
        {QVariant(), QVariant(), 1.0},
        {3, 2, 1.25},
    };
    for (const Step& s : steps) {
        const QVariant out = browser->ExecWBZoom(s.input);
        EXPECT_EQ(out.isValid(), s.output.isValid()) << s.input.toString().toStdString();
        if (s.output.isValid()) {
            EXPECT_EQ(out.toInt(), s.output.toInt()) << s.input.toString().toStdString();
        }
        EXPECT_DOUBLE_EQ(view()->page()->zoomFactor(), s.factor) << s.input.toString().toStdString();
    }
}

TEST_F(BrowserControlTest, ZoomStaysAcrossPages)
{
    server->setPage("/a.htm", "<html><body>a</body></html>");
    browser->ExecWBZoom(4);
    ASSERT_TRUE(load(QStringLiteral("res://") + libraryFolder() + QStringLiteral("velmoria.rcc/empty.htm")));
    ASSERT_TRUE(load(server->url(QStringLiteral("/a.htm"))));
    EXPECT_DOUBLE_EQ(view()->page()->zoomFactor(), 1.5);
    EXPECT_DOUBLE_EQ(evaluate(QStringLiteral("window.devicePixelRatio")).toDouble(), 1.5);
}

TEST_F(BrowserControlTest, NoHistoryFlagLeavesNoWayBack)
{
    server->setPage("/a.htm", "<html><body>a</body></html>");
    server->setPage("/b.htm", "<html><body>b</body></html>");
    ASSERT_TRUE(load(server->url(QStringLiteral("/a.htm")), 0));
    ASSERT_TRUE(load(server->url(QStringLiteral("/b.htm")), 0));
    EXPECT_TRUE(view()->page()->history()->canGoBack());
    ASSERT_TRUE(load(server->url(QStringLiteral("/a.htm")), 14));
    EXPECT_FALSE(view()->page()->history()->canGoBack());
}

TEST_F(BrowserControlTest, NoCacheFlagsFetchAPageAfresh)
{
    server->setAnswer("/cached.htm", TinyHttpServer::Answer{200, "text/html", "<html><body>cached</body></html>",
                                                           "Cache-Control: max-age=3600\r\n", false});
    server->setPage("/other.htm", "<html><body>other</body></html>");
    const QString cached = server->url(QStringLiteral("/cached.htm"));
    const QString other = server->url(QStringLiteral("/other.htm"));
    ASSERT_TRUE(load(cached, 0));
    ASSERT_TRUE(load(other, 0));
    ASSERT_TRUE(load(cached, 0));
    EXPECT_EQ(server->countRequests("/cached.htm"), 1);   // the cache answered

    ASSERT_TRUE(load(other, 0));
    ASSERT_TRUE(load(cached, 14));
    EXPECT_EQ(server->countRequests("/cached.htm"), 2);
    EXPECT_EQ(server->requests.last().headers.value("cache-control"), QByteArray("no-cache"));
}
