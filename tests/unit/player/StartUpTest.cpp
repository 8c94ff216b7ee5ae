// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/unit/player/PlayerFixture.h"
#include "player/shell/StartUp.h"
#include "player/shell/frmMAIN.h"
#include "player/shell/modMAIN.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class StartUpTest : public PlayerFixture {
protected:
    StartUpTest()
    {
        paths.exePath = dir.filePath(QStringLiteral("velmoria"));
        paths.systemDir = dir.path();
        QFile component(dir.filePath(QStringLiteral("mediaplayer.so")));
        component.open(QIODevice::WriteOnly);
        component.close();
        setComponentVersion(12, 0);
    }
    void setComponentVersion(std::uint16_t major, std::uint16_t minor)
    {
        FixedFileInfo info;
        info.dwSignature = 0xFEEF04BD;
        info.dwFileVersionMS = (std::uint32_t(major) << 16) | minor;
        versions.records[dir.filePath(QStringLiteral("mediaplayer.so"))] = info;
    }
    QString folder() const { return dir.path() + QStringLiteral("/"); }

    QTemporaryDir dir;
    StartUp startUp{platform, globals};
};

TEST_F(StartUpTest, SecondInstanceEndsSilentlyEvenWithASwitch)
{
    instance.otherRunning = true;
    for (const char* args : {"", "-fadd", "-frem"}) {
        EXPECT_EQ(startUp.Main(QString::fromLatin1(args)), 0);
        EXPECT_EQ(startUp.window(), nullptr);
    }
    EXPECT_TRUE(firewall.calls.isEmpty());
    EXPECT_TRUE(box.shown.isEmpty());
}

TEST_F(StartUpTest, InstallerSwitchesServeTheFirewallAndEnd)
{
    EXPECT_EQ(startUp.Main(QStringLiteral("-fadd")), 0);
    EXPECT_EQ(firewall.calls, (QStringList{QStringLiteral("add ") + folder() + QStringLiteral("velmoria"),
                                           QStringLiteral("add ") + folder() + QStringLiteral("velmoria.rcc")}));
    ASSERT_EQ(firewall.entries.size(), 2);
    EXPECT_EQ(firewall.entries[0].Name, QStringLiteral("Velmoria - Rare KLX Player"));
    EXPECT_EQ(firewall.entries[1].Name, QStringLiteral("Velmoria - Rare KLX Player Core"));
    EXPECT_EQ(firewall.entries[0].RemoteAddresses, QStringLiteral("*"));
    EXPECT_EQ(startUp.window(), nullptr);

    firewall.calls.clear();
    StartUp again(platform, globals);
    EXPECT_EQ(again.Main(QStringLiteral("-frem")), 0);
    EXPECT_EQ(firewall.calls, (QStringList{QStringLiteral("remove ") + folder() + QStringLiteral("velmoria"),
                                           QStringLiteral("remove ") + folder() + QStringLiteral("velmoria.rcc")}));
    EXPECT_TRUE(firewall.entries.isEmpty());
}

TEST_F(StartUpTest, NearMissesOfTheSwitchesStartNormally)
{
    for (const char* args : {"-FADD", "-fadd ", "-fadd -frem", " -frem", "-f", "-frem\n"}) {
        StartUp s(platform, globals);
        EXPECT_EQ(s.Main(QString::fromLatin1(args)), std::nullopt) << args;
        EXPECT_NE(s.window(), nullptr);
    }
    EXPECT_TRUE(firewall.calls.isEmpty());
}

TEST_F(StartUpTest, OnlyMediaPlayerGenerationsNineToTwelvePass)
{
    struct Case { int major; bool passes; };
    for (const Case c : {Case{8, false}, Case{9, true}, Case{10, true}, Case{11, true}, Case{12, true},
                         Case{13, false}, Case{0, false}}) {
        setComponentVersion(static_cast<std::uint16_t>(c.major), 0);
        box.shown.clear();
        StartUp s(platform, globals);
        const auto status = s.Main(QString());
        EXPECT_EQ(status == std::nullopt, c.passes) << c.major;
        EXPECT_EQ(s.window() != nullptr, c.passes) << c.major;
        if (!c.passes) {
            ASSERT_EQ(box.shown.size(), 1);
            EXPECT_EQ(box.shown[0].icon, MessageIcon::Critical);
            EXPECT_EQ(box.shown[0].title, QStringLiteral("Velmoria - Rare KLX Player"));
            EXPECT_EQ(box.shown[0].text, QStringLiteral("Your Windows Media Player is not supported by this program.\r\n"
                                                        "Please install one of 9, 10, 11 or 12 Windows Media Player Series."));
        }
    }
}

TEST_F(StartUpTest, ComponentThatCannotLoadIsRefused)
{
    media.version = QStringLiteral("0");
    EXPECT_EQ(modMAIN::GetWmpFileVersion(platform).toString(), QStringLiteral("0"));
    EXPECT_EQ(startUp.Main(QString()), 1);
    EXPECT_EQ(box.shown.size(), 1);
}

TEST_F(StartUpTest, MissingComponentIsRefused)
{
    QFile::remove(dir.filePath(QStringLiteral("mediaplayer.so")));
    EXPECT_EQ(modMAIN::GetWmpFileVersion(platform).toString(), QStringLiteral("0"));
    EXPECT_EQ(startUp.Main(QString()), 1);
    EXPECT_EQ(box.shown.size(), 1);
}

// Watches the whole application for the main window being shown.
struct ShowSpy : QObject {
    QStringList* log = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* w = qobject_cast<frmMAIN*>(o)) log->append(QStringLiteral("show ") + w->lblVersion->text());
        return false;
    }
};

TEST_F(StartUpTest, StartsInOrderAndShowsTheWindowLast)
{
    QStringList log;
    registry.log = &log;
    urlCache.log = &log;
    ShowSpy spy;
    spy.log = &log;
    qApp->installEventFilter(&spy);
    registry.writeValue(RegRoot::CurrentUser, QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
                        QStringLiteral("ProxyServer"), RegValue::sz(QStringLiteral("proxy.local:3128")));

    ASSERT_EQ(startUp.Main(QString()), std::nullopt);
    qApp->removeEventFilter(&spy);
    frmMAIN* w = startUp.window();
    ASSERT_NE(w, nullptr);

    // Tweak 0 (the cache clean-up) runs before the proxy is read; the labels are set before the show.
    const qsizetype firstCache = log.indexOf(QRegularExpression(QStringLiteral("^cache .*")));
    const qsizetype firstProxyRead = log.indexOf(QRegularExpression(QStringLiteral("^read .*ProxyServer$")));
    const qsizetype show = log.indexOf(QRegularExpression(QStringLiteral("^show .*")));
    ASSERT_GE(firstCache, 0);
    ASSERT_GE(firstProxyRead, 0);
    ASSERT_GE(show, 0);
    EXPECT_LT(firstCache, firstProxyRead);
    EXPECT_LT(firstProxyRead, show);
    EXPECT_EQ(log.at(show), QStringLiteral("show Version 1.7.2 BETA"));

    EXPECT_EQ(globals.stProxyHost, QStringLiteral("proxy.local"));
    EXPECT_EQ(globals.stProxyPort, QStringLiteral("3128"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->lblCompany->text().isEmpty());
    FakeWebBrowser* menu = browsers.made.at(0);
    FakeWebBrowser* donate = browsers.made.at(1);
    ASSERT_FALSE(menu->navigations.isEmpty());
    EXPECT_EQ(menu->navigations.last().url, QStringLiteral("res://") + folder() + QStringLiteral("velmoria.rcc/empty.htm"));
    EXPECT_EQ(menu->navigations.last().flags, 14);
    EXPECT_EQ(donate->navigations.last().url, QStringLiteral("res://") + folder() + QStringLiteral("velmoria.rcc/ecommerce.htm"));
    // The channel browser: silent, not registered, zoomed to the middle level, the old level kept.
    EXPECT_EQ(menu->silent, std::optional<bool>(true));
    EXPECT_EQ(menu->registerAsBrowser, std::optional<bool>(false));
    EXPECT_EQ(menu->zoomLevel, 2);
    EXPECT_EQ(globals.vrZoom.toInt(), 2);
    w->close();
}

struct ProxyCase {
    const char* server;
    const char* host;
    const char* port;
};

class ProxyCases : public PlayerFixture, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(ProxyCases, SplitsAtEveryColon)
{
    const ProxyCase& c = GetParam();
    if (c.server)
        registry.writeValue(RegRoot::CurrentUser, QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
                            QStringLiteral("ProxyServer"), RegValue::sz(QString::fromUtf8(c.server)));
    modMAIN::ProxyLoad(registry, proxy, globals);
    EXPECT_EQ(globals.stProxyHost, QString::fromUtf8(c.host));
    EXPECT_EQ(globals.stProxyPort, QString::fromUtf8(c.port));
}

INSTANTIATE_TEST_SUITE_P(Settings, ProxyCases, ::testing::Values(
    ProxyCase{"proxy.example.com:8080", "proxy.example.com", "8080"},
    ProxyCase{"a:12", "", ""},                                   // four characters or fewer
    ProxyCase{"abcde", "abcde", ""},                             // no port piece
    ProxyCase{"http=h1:80;https=h2:443", "http=h1", "80;https=h2"},
    ProxyCase{":::::", "", ""},
    ProxyCase{nullptr, "", ""}));

TEST_F(PlayerFixture, ProxyEnableIsReadAsA16BitNumber)
{
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    modMAIN::ProxyLoad(registry, proxy, globals);
    EXPECT_EQ(globals.itProxyEnable, 0);
    registry.writeValue(RegRoot::CurrentUser, key, QStringLiteral("ProxyEnable"), RegValue::dw(1));
    modMAIN::ProxyLoad(registry, proxy, globals);
    EXPECT_EQ(globals.itProxyEnable, 1);
    registry.writeValue(RegRoot::CurrentUser, key, QStringLiteral("ProxyEnable"), RegValue::dw(70000));
    modMAIN::ProxyLoad(registry, proxy, globals);
    EXPECT_EQ(globals.itProxyEnable, 1);   // does not fit: the old value stays
}

// The stored values as the proxy in use gets them, and whether they can be used at all.
TEST_F(PlayerFixture, ProxyLoadHandsOnTheSwitchAndMarksAnUnusableProxy)
{
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    struct Case { RegValue enable; const char* server; bool on; bool unusable; };
    const Case cases[] = {
        {RegValue::dw(1), "10.0.0.1:3128", true, false},
        {RegValue::sz(QStringLiteral("2")), "10.0.0.1:3128", true, false},
        {RegValue::dw(0), ":3128", false, false},
        {RegValue::dw(1), ":3128", true, true},
        {RegValue::dw(1), "10.0.0.1:70000", true, true},
        {RegValue::sz(QStringLiteral("1")), "1..2:3128", true, true},
        {RegValue::dw(1), ":", true, true},
        {RegValue::dw(1), "10.0.0.1:8080", true, false},
    };
    for (const Case& c : cases) {
        registry.writeValue(RegRoot::CurrentUser, key, QStringLiteral("ProxyEnable"), c.enable);
        registry.writeValue(RegRoot::CurrentUser, key, QStringLiteral("ProxyServer"), RegValue::sz(QString::fromLatin1(c.server)));
        modMAIN::ProxyLoad(registry, proxy, globals);
        ASSERT_FALSE(proxy.uses.isEmpty());
        EXPECT_EQ(proxy.uses.last().proxyServer, QString::fromLatin1(c.server));
        EXPECT_EQ(proxy.uses.last().enabled, c.on) << c.server;
        EXPECT_EQ(globals.proxyUnusable, c.unusable) << c.server;
    }
}

TEST(Versions, TextsOfTheProgramAndThePlayer)
{
    EXPECT_EQ(modMAIN::GetAppVersion(), QStringLiteral("1.7.2"));
    struct Case { const char* in; const char* out; };
    for (const Case c : {Case{"12.0.7601.17514", "12"}, Case{"9.0", "9"}, Case{"12.0.2.0", "12"}, Case{" 8", "8"}, Case{"", ""}})
        EXPECT_EQ(modMAIN::MajorVersionText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

}
