// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/browser/BrowserTestSupport.h"
#include <QHostAddress>
#include <QTcpServer>

namespace {
class LoadErrorTest : public BrowserTest {};

// A loopback port on which nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

struct ErrorCase {
    const char* name;
    std::function<QString(const TinyHttpServer&)> address;
    int code;   // HTTP status, or the engine's negative network error
};

class NavigateErrorTest : public BrowserTest, public ::testing::WithParamInterface<ErrorCase> {};
}

TEST_P(NavigateErrorTest, FailedLoadRaisesNavigateErrorOnceAndNoComplete)
{
    server->setAnswer("/broken", TinyHttpServer::Answer{500, "text/html", "<html><body>broken</body></html>", {}, false});
    server->setAnswer("/empty404", TinyHttpServer::Answer{404, "text/plain", "", {}, false});
    const QString address = GetParam().address(*server);
    browser->Navigate(address, 14);
    ASSERT_TRUE(waitUntil([&] { return sink.count(QStringLiteral("Error ")) > 0; }, 10000));
    settle(1500);
    EXPECT_EQ(sink.navigation(), (QStringList{QStringLiteral("Before ") + address,
                                              QStringLiteral("Error %1 %2").arg(address).arg(GetParam().code)}));
}

INSTANTIATE_TEST_SUITE_P(Loads, NavigateErrorTest, ::testing::Values(
    ErrorCase{"RefusedConnection", [](const TinyHttpServer&) { return QStringLiteral("http://127.0.0.1:%1/streams/streamlist11.htm").arg(closedPort()); }, -102},
    ErrorCase{"BlockedPort", [](const TinyHttpServer&) { return QStringLiteral("http://127.0.0.1:1/"); }, -312},
    ErrorCase{"NotFound", [](const TinyHttpServer& s) { return s.url(QStringLiteral("/missing.htm")); }, 404},
    ErrorCase{"NotFoundWithoutBody", [](const TinyHttpServer& s) { return s.url(QStringLiteral("/empty404")); }, 404},
    ErrorCase{"ServerError", [](const TinyHttpServer& s) { return s.url(QStringLiteral("/broken")); }, 500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadErrorTest, StopAndOwnCancelsRaiseNoNavigateError)
{
    server->setPage("/list.htm", "<html><body><a id='s' href='stream:x'>A - B</a></body></html>");
    server->setAnswer("/slow", TinyHttpServer::Answer{200, "text/html", {}, {}, true});
    ASSERT_TRUE(load(server->url(QStringLiteral("/list.htm"))));

    ASSERT_TRUE(clickUntil(centreOf(QStringLiteral("s")), [&] { return sink.count(QStringLiteral("Before ")) == 2; }));
    browser->Navigate(QStringLiteral("stream:y"), 14);
    ASSERT_TRUE(waitUntil([&] { return sink.count(QStringLiteral("Before ")) == 3; }, 5000));
    browser->Navigate(server->url(QStringLiteral("/slow")), 14);
    ASSERT_TRUE(waitUntil([&] { return server->countRequests("/slow") == 1; }, 5000));
    EXPECT_TRUE(view()->page()->isLoading());
    browser->Stop();
    settle(1500);
    EXPECT_FALSE(view()->page()->isLoading());
    EXPECT_EQ(sink.count(QStringLiteral("Error ")), 0) << sink.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sink.count(QStringLiteral("Before ")), 4);
}

TEST_F(LoadErrorTest, PageLoadsAgainAfterAFailure)
{
    server->setPage("/list.htm", "<html><body>list</body></html>");
    browser->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()), 14);
    ASSERT_TRUE(waitUntil([&] { return sink.count(QStringLiteral("Error ")) == 1; }, 10000));
    ASSERT_TRUE(load(server->url(QStringLiteral("/list.htm")), 14));
    EXPECT_EQ(browser->LocationURL(), server->url(QStringLiteral("/list.htm")));
    EXPECT_EQ(sink.count(QStringLiteral("Error ")), 1);
}
