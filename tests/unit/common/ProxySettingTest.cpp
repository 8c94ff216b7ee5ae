// SPDX-License-Identifier: GPL-3.0-or-later
// The stored proxy as every connection of the program reads it: the switch, and what
// comes out of the stored text (a plain host and port, direct, or a proxy that cannot be
// used and so lets nothing connect).
#include "common/ProxySetting.h"

#include "platform/doubles/FakeRegistry.h"

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
const char* const kNowhere = "http://127.0.0.1:0";

TEST(ProxySettingTest, AnyNumberButZeroSwitchesItOn)
{
    struct Case { std::optional<RegValue> value; bool on; };
    const Case cases[] = {
        {RegValue::dw(1), true},
        {RegValue::dw(2), true},
        {RegValue::dw(0xffffffffu), true},
        {RegValue::dw(0), false},
        {RegValue::sz(QStringLiteral("1")), true},
        {RegValue::sz(QStringLiteral("2")), true},
        {RegValue::sz(QStringLiteral(" 1 ")), true},
        {RegValue::sz(QStringLiteral("-1")), true},
        {RegValue::sz(QStringLiteral("0")), false},
        {RegValue::sz(QStringLiteral("")), false},
        {RegValue::sz(QStringLiteral("yes")), false},
        {RegValue::bin(QByteArray("\x01", 1)), false},
        {std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProxySetting::enabledBy(c.value), c.on)
            << (c.value ? (c.value->type == RegType::Dword ? QString::number(c.value->dword) : c.value->text).toStdString()
                        : std::string("none"));
}

TEST(ProxySettingTest, TheStoredTextGivesTheWebProxyDirectOrNowhere)
{
    struct Case { const char* server; bool enabled; const char* proxy; ProxySetting::Route route; };
    using R = ProxySetting::Route;
    const Case cases[] = {
        {"proxy.example:3128", true, "http://proxy.example:3128", R::Proxy},
        {" 10.0.0.1:8080 ", true, "http://10.0.0.1:8080", R::Proxy},
        {"proxy.example:3128", false, "", R::Direct},
        {":3128", false, "", R::Direct},
        {"proxy.example", true, "http://proxy.example:80", R::Proxy},
        {"http=web.example:81;https=secure.example:82", true, "http://web.example:81", R::Proxy},
        {"HTTP=web.example:81", true, "http://web.example:81", R::Proxy},
        {"https=secure.example:82;ftp=f:21", true, "", R::Direct},   // no web proxy named
        {"http=;https=secure.example:82", true, kNowhere, R::Unusable},
        {"http://given.example:8000", true, "http://given.example:8000", R::Proxy},
        {"P.Example:3128", true, "http://p.example:3128", R::Proxy},
        {"192.0.2.7:8888", true, "http://192.0.2.7:8888", R::Proxy},
        // Switched on but not usable: nothing may go direct.
        {"", true, kNowhere, R::Unusable},
        {":", true, kNowhere, R::Unusable},
        {":3128", true, kNowhere, R::Unusable},
        {":8080", true, kNowhere, R::Unusable},
        {"1..2:3128", true, kNowhere, R::Unusable},
        {"1..2", true, kNowhere, R::Unusable},
        {"p.example:70000", true, kNowhere, R::Unusable},
        {"p.example:99999", true, kNowhere, R::Unusable},
        {"p.example:0", true, kNowhere, R::Unusable},
        {"p.example:31a", true, kNowhere, R::Unusable},
        {"socks://s.example:1080", true, kNowhere, R::Unusable},
        {"bad host:12", true, kNowhere, R::Unusable},
        {"-oexec=x:1", true, kNowhere, R::Unusable},
        {"--proxy-server=evil:1", true, kNowhere, R::Unusable},
        {"-host:8080", true, kNowhere, R::Unusable},
        {"user:pw@p.example:3128", true, kNowhere, R::Unusable},
        {"p.example:3128/path", true, kNowhere, R::Unusable},
        {"p.example:3128?x=1", true, kNowhere, R::Unusable},
        {"p.example:3128,q.example:1", true, kNowhere, R::Unusable},
        {"p.example:3128 --x", true, kNowhere, R::Unusable},
    };
    for (const Case& c : cases) {
        const ProxySetting s = ProxySetting::from(QString::fromLatin1(c.server), c.enabled);
        EXPECT_EQ(s.route, c.route) << c.server << " enabled " << c.enabled;
        EXPECT_EQ(s.httpProxy(), QString::fromLatin1(c.proxy)) << c.server << " enabled " << c.enabled;
    }
}

TEST(ProxySettingTest, ReadsTheCurrentUsersValues)
{
    FakeRegistry registry;
    EXPECT_EQ(ProxySetting::read(registry).route, ProxySetting::Route::Direct);   // nothing stored
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyEnable", RegValue::sz(QStringLiteral("2")));
    EXPECT_EQ(ProxySetting::read(registry).route, ProxySetting::Route::Unusable);  // on, no address
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyServer", RegValue::sz("p.example:3128"));
    EXPECT_EQ(ProxySetting::read(registry).httpProxy(), "http://p.example:3128");
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyServer", RegValue::dw(5));   // not a text
    EXPECT_EQ(ProxySetting::read(registry).route, ProxySetting::Route::Unusable);
    registry.writeValue(RegRoot::CurrentUser, kKey, "ProxyEnable", RegValue::dw(0));
    EXPECT_EQ(ProxySetting::read(registry).route, ProxySetting::Route::Direct);
}

} // namespace
