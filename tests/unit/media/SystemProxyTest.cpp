// SPDX-License-Identifier: GPL-3.0-or-later
// The proxy the media component and the program's own connections take from the user's
// internet settings, by one reading (its cases: tests/unit/common/ProxySettingTest.cpp).
#include "platform/linux/mediaplayer/SystemProxy.h"
#include "platform/linux/net/ApplicationProxy.h"

#include "platform/doubles/FakeRegistry.h"

#include <QNetworkProxy>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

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
    EXPECT_EQ(proxy.httpProxy(), "http://127.0.0.1:0");   // not a text: on, but nowhere to go
}

// The switch as the pages and downloads read it: any number but 0, also as a text.
TEST(SystemProxyTest, AHandEditedSwitchIsReadAsThePagesReadIt)
{
    FakeRegistry registry;
    SystemProxy proxy(registry);
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyServer", RegValue::sz("p.example:3128"));
    for (const char* on : {"1", "2", " 1 ", "-1"}) {
        registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyEnable", RegValue::sz(QString::fromLatin1(on)));
        EXPECT_EQ(proxy.httpProxy(), "http://p.example:3128") << on;
    }
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyEnable", RegValue::dw(2));
    EXPECT_EQ(proxy.httpProxy(), "http://p.example:3128");
    for (const char* off : {"0", "", "on"}) {
        registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyEnable", RegValue::sz(QString::fromLatin1(off)));
        EXPECT_EQ(proxy.httpProxy(), "") << off;
    }
}

// Switched on with an address that cannot be used: the stream gets an address nothing
// answers at, never a direct connection.
TEST(SystemProxyTest, AnUnusableProxyLeadsNowhere)
{
    FakeRegistry registry;
    SystemProxy proxy(registry);
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyEnable", RegValue::dw(1));
    for (const char* server : {":3128", "p.example:70000", "1..2:8080", ":"}) {
        registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyServer", RegValue::sz(QString::fromLatin1(server)));
        EXPECT_EQ(proxy.httpProxy(), "http://127.0.0.1:0") << server;
    }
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
    proxy.use(QStringLiteral("--proxy-server=evil:1"), true);   // not an address: nowhere, never direct
    in = QNetworkProxy::applicationProxy();
    EXPECT_EQ(in.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(in.hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(in.port(), 0);
    proxy.use(QStringLiteral("192.0.2.7:8888"), false);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    for (const char* server : {":", ":3128", "192.0.2.7:70000", "1..2:3128"}) {
        proxy.use(QString::fromLatin1(server), true);
        in = QNetworkProxy::applicationProxy();
        EXPECT_EQ(in.type(), QNetworkProxy::HttpProxy) << server;
        EXPECT_EQ(in.hostName(), QStringLiteral("127.0.0.1")) << server;
        EXPECT_EQ(in.port(), 0) << server;
    }
    proxy.use(QStringLiteral(":3128"), false);
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

} // namespace
