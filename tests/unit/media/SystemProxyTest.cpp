// SPDX-License-Identifier: GPL-3.0-or-later
// The proxy the media component and the program's own connections take from the user's
// internet settings: only a plain host and port ever come out of the stored text.
#include "platform/linux/mediaplayer/SystemProxy.h"
#include "platform/linux/net/ApplicationProxy.h"

#include "platform/doubles/FakeRegistry.h"

#include <QNetworkProxy>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

TEST(SystemProxyTest, SettingsGiveTheWebProxy)
{
    struct Case { const char* server; bool enabled; const char* proxy; };
    const Case cases[] = {
        {"proxy.example:3128", true, "http://proxy.example:3128"},
        {" 10.0.0.1:8080 ", true, "http://10.0.0.1:8080"},
        {"proxy.example:3128", false, ""},
        {"", true, ""},
        {"proxy.example", true, "http://proxy.example:80"},
        {"http=web.example:81;https=secure.example:82", true, "http://web.example:81"},
        {"HTTP=web.example:81", true, "http://web.example:81"},
        {"https=secure.example:82;ftp=f:21", true, ""},
        {"http://given.example:8000", true, "http://given.example:8000"},
        {"socks://s.example:1080", true, ""},
        {"bad host:12", true, ""},
        {":8080", true, ""},
        {":", true, ""},
        {"-oexec=x:1", true, ""},
        {"--proxy-server=evil:1", true, ""},
        {"-host:8080", true, ""},
        {"user:pw@p.example:3128", true, ""},
        {"p.example:3128/path", true, ""},
        {"p.example:3128?x=1", true, ""},
        {"p.example:99999", true, ""},
        {"p.example:0", true, ""},
        {"p.example:31a", true, ""},
        {"p.example:3128,q.example:1", true, ""},
        {"p.example:3128 --x", true, ""},
        {"P.Example:3128", true, "http://p.example:3128"},
        {"192.0.2.7:8888", true, "http://192.0.2.7:8888"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemProxy::fromSettings(QString::fromLatin1(c.server), c.enabled), QString::fromLatin1(c.proxy))
            << c.server << " enabled " << c.enabled;
}

TEST(SystemProxyTest, ReadsTheCurrentUsersValuesAtEveryUse)
{
    FakeRegistry registry;
    SystemProxy proxy(registry);
    EXPECT_EQ(proxy.httpProxy(), "");
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyServer", RegValue::sz("p.example:3128"));
    EXPECT_EQ(proxy.httpProxy(), "");   // no enable value: off
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyEnable", RegValue::dw(1));
    EXPECT_EQ(proxy.httpProxy(), "http://p.example:3128");
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyEnable", RegValue::dw(0));
    EXPECT_EQ(proxy.httpProxy(), "");
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyEnable", RegValue::dw(1));
    registry.writeValue(RegRoot::LocalMachine, kKey, "ProxyServer", RegValue::sz("machine.example:1"));
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyServer", RegValue::dw(5));
    EXPECT_EQ(proxy.httpProxy(), "");   // not a text
}

TEST(ApplicationProxyTest, TheStoredProxyIsTheApplicationProxyOrNone)
{
    ApplicationProxy proxy;
    proxy.use(QStringLiteral("192.0.2.7:8888"), true);
    QNetworkProxy in = QNetworkProxy::applicationProxy();
    EXPECT_EQ(in.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(in.hostName(), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(in.port(), 8888);
    proxy.use(QStringLiteral("192.0.2.7:8888"), false);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    proxy.use(QStringLiteral("192.0.2.7:8888"), true);
    proxy.use(QStringLiteral("--proxy-server=evil:1"), true);   // not an address: direct
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    proxy.use(QStringLiteral(":"), true);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

} // namespace
