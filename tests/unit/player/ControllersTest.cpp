// SPDX-License-Identifier: GPL-3.0-or-later
// The playback controller and the channel list over bare controls and a host double:
// no main window is built or laid out.
#include "platform/doubles/FakeSystemPaths.h"
#include "player/browser/ChannelList.h"
#include "player/browser/Indicators.h"
#include "player/browser/modIE.h"
#include "player/core/AppGlobals.h"
#include "player/playback/PlaybackController.h"
#include "tests/unit/player/FakeMainHost.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

class ControllersTest : public ::testing::Test {
protected:
    ControllersTest()
    {
        c.player.sink = &playback;
        c.menu.sink = &channels;
        paths.exePath = QStringLiteral("/opt/velmoria/velmoria");
    }

    BareControls c;
    FakeMainHost host;
    AppGlobals globals;
    FakeSystemPaths paths;
    PlaybackController playback{c, host};
    Indicators indicators{c.imgFlag, c.imgFlags};
    ChannelList channels{c, host, globals, paths, playback, indicators};
};

TEST_F(ControllersTest, CommandsAskTheHost)
{
    struct Case { const char* link; const char* hostCall; VBool restart; };
    for (const Case k : {Case{"command:setproxy", "ShowProxyDialog", vbFalse},
                         Case{"command:restartapp", "Close restart", vbFalse},
                         Case{"command:RESTARTAPP", nullptr, vbFalse},
                         Case{"command:reloadstreamlist", nullptr, vbFalse}}) {
        host.calls.clear();
        EXPECT_TRUE(c.menu.fireBeforeNavigate2(QString::fromLatin1(k.link))) << k.link;
        if (k.hostCall)
            EXPECT_EQ(host.calls, QStringList{QString::fromLatin1(k.hostCall)}) << k.link;
        else
            EXPECT_TRUE(host.calls.isEmpty()) << k.link;
    }
    EXPECT_EQ(c.menu.navigations.last().url, ChannelList::ChannelListAddress());
}

TEST_F(ControllersTest, PointerOverThePlayerOrThePageResetsTheMenus)
{
    c.player.emitMouseMove(0, 0, 5, 5);
    c.menu.fireMouseOver();
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("ResetMenuHighlight"), QStringLiteral("ResetMenuHighlight")}));
}

TEST_F(ControllersTest, OnlyAChannelListPageChecksForAnUpdate)
{
    struct Case { int links; int checks; std::int32_t count; };
    for (const Case k : {Case{3, 0, 0}, Case{4, 2, 3}, Case{40, 2, 39}}) {
        host.calls.clear();
        c.menu.linksLength = k.links;
        c.menu.fireLoaded(ChannelList::ChannelListAddress());
        EXPECT_EQ(host.calls.count(QStringLiteral("CheckForUpdate")), k.checks) << k.links;
        EXPECT_EQ(c.vrChannelCount.toInt(), k.count) << k.links;
    }
}

TEST_F(ControllersTest, StreamLinkFillsTheStripAndPlays)
{
    c.menu.activeElementText = QStringLiteral("Canada - Maple Classics");
    EXPECT_TRUE(c.menu.fireBeforeNavigate2(QStringLiteral("stream:maple.mp3")));
    EXPECT_EQ(c.lblInfo[0]->text(), QStringLiteral(" Country: Canada"));
    EXPECT_EQ(c.lblInfo[1]->text(), QStringLiteral(" Channel: Maple Classics"));
    EXPECT_EQ(c.player.url, PlaybackController::StreamFolderAddress() + QStringLiteral("maple.mp3"));
    EXPECT_TRUE(c.timInfo.isActive());

    c.player.emitPlayStateChange(3);
    EXPECT_TRUE(c.imgLogo->isHidden());
    EXPECT_FALSE(c.lblStatus->isHidden());
    c.player.emitPlayStateChange(1);
    EXPECT_FALSE(c.imgLogo->isHidden());
    EXPECT_TRUE(c.lblStatus->isHidden());
    EXPECT_EQ(c.lblInfo[0]->text(), QStringLiteral("Country: Not selected"));
}

TEST_F(ControllersTest, FailedLoadGoesToTheErrorPageOfAnOddFolderOnce)
{
    paths.exePath = QStringLiteral("/opt/a #b%20c?d/velmoria");
    const QString errorPage = modIE::ResourcePage(paths, QStringLiteral("error.htm"));
    EXPECT_EQ(errorPage, QStringLiteral("res:///opt/a #b%20c?d/velmoria.rcc/error.htm"));
    c.menu.fireNavigateError(QStringLiteral("http://127.0.0.1:1/streams/streamlist11.htm"), -102);
    ASSERT_EQ(c.menu.navigations.size(), 1);
    EXPECT_EQ(c.menu.navigations[0].url, errorPage);
    // The browser reports the error page's own failure encoded: no second navigation.
    c.menu.fireNavigateError(QStringLiteral("res:///opt/a%20%23b%2520c%3Fd/velmoria.rcc/error.htm"), -6);
    EXPECT_EQ(c.menu.navigations.size(), 1);
}

TEST(MainControls, LogoOfAnyGenerationIsSafe)
{
    BareControls c;
    for (int g = 9; g <= 12; ++g) EXPECT_EQ(c.imgWmpLogo(g), c.imgWmpLogoStore[static_cast<std::size_t>(g - 9)]) << g;
    for (int g : {0, -1, 8, 13, 2147483647, -2147483647 - 1}) EXPECT_EQ(c.imgWmpLogo(g), nullptr) << g;
}

}
