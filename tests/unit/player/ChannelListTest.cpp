// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/unit/player/PlayerFixture.h"
#include "player/shell/frmMAIN.h"
#include "player/browser/modIE.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>

namespace {

class ChannelListTest : public WindowFixture {
protected:
    bool navigate(const QString& url)
    {
        bool cancel = false;
        window.channelList.BeforeNavigate2(url, cancel);
        return cancel;
    }
    QString page(const char* name) { return modIE::ResourcePage(paths, QString::fromLatin1(name)); }
};

struct AddressCase {
    const char* url;
    bool cancel;
    bool stopsPlayer;
    const char* playedName;   // nullptr: nothing played
};

class AddressCases : public ChannelListTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressCases, DecidesByTheAddress)
{
    const AddressCase& c = GetParam();
    wmp->calls.clear();
    EXPECT_EQ(navigate(QString::fromUtf8(c.url)), c.cancel);
    EXPECT_EQ(wmp->calls.contains(QStringLiteral("stop")), c.stopsPlayer);
    if (c.playedName)
        EXPECT_EQ(wmp->url, modIE::ListServerAddress() + QStringLiteral("/streams/") + QString::fromUtf8(c.playedName));
    else
        EXPECT_TRUE(wmp->url.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressCases, ::testing::Values(
    AddressCase{"http:///", true, false, nullptr},
    AddressCase{"http://127.0.0.1/streams/streamlist11.htm", false, false, nullptr},
    AddressCase{"res:///opt/velmoria/velmoria.rcc/empty.htm", false, false, nullptr},
    AddressCase{"stream:radio1.mp3", true, true, "radio1.mp3"},
    AddressCase{"STREAM:Radio One.mp3", true, true, "Radio One.mp3"},
    AddressCase{"StReAm:../../etc", true, true, "../../etc"},
    AddressCase{"stream:", true, true, ""},
    AddressCase{"streams:x", false, false, nullptr},
    AddressCase{"command:", true, true, nullptr},
    AddressCase{"Command:SETPROXY", true, true, nullptr},
    AddressCase{"command:nonsense", true, true, nullptr},
    AddressCase{"comman:reloadstreamlist", false, false, nullptr}));

// Resting on a channel readies its stream and nothing else; other links ready nothing.
TEST_F(ChannelListTest, HoveringAStreamLinkPreparesItsStreamOnly)
{
    struct Hover {
        const char* url;
        const char* prepared;   // nullptr: nothing
    };
    for (const Hover& h : {Hover{"stream:radio1.mp3", "radio1.mp3"}, Hover{"STREAM:Radio One.mp3", "Radio One.mp3"},
                           Hover{"command:reloadstreamlist", nullptr}, Hover{"http://127.0.0.1/x.htm", nullptr},
                           Hover{"", nullptr}}) {
        wmp->calls.clear();
        web->fireLinkHovered(QString::fromUtf8(h.url));
        const QStringList expected = h.prepared ? QStringList{QStringLiteral("prepare ") + modIE::ListServerAddress() +
                                                             QStringLiteral("/streams/") + QString::fromUtf8(h.prepared)}
                                                : QStringList{};
        EXPECT_EQ(wmp->calls, expected) << h.url;
        EXPECT_TRUE(wmp->url.isEmpty()) << h.url;
    }
}

TEST_F(ChannelListTest, StreamLinkSetsIndicatorsFromTheClickedText)
{
    web->activeElementText = QStringLiteral("Serbia - Radio <i>Beograd</i>");
    EXPECT_TRUE(navigate(QStringLiteral("stream:radio1.mp3")));
    EXPECT_EQ(window.lblInfo[0]->text(), QStringLiteral(" Country: Serbia"));
    EXPECT_EQ(window.lblInfo[1]->text(), QStringLiteral(" Channel: Radio <i>Beograd</i>"));
    EXPECT_EQ(window.lblInfo[1]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(window.timInfo.isActive());
}

TEST_F(ChannelListTest, UnreadableLinkTextKeepsTheIndicatorsAndStillPlays)
{
    window.lblInfo[0]->setText(QStringLiteral("Country: Not selected"));
    web->activeElementText = std::nullopt;
    EXPECT_TRUE(navigate(QStringLiteral("stream:radio2.ogg")));
    EXPECT_EQ(window.lblInfo[0]->text(), QStringLiteral("Country: Not selected"));
    EXPECT_TRUE(wmp->url.endsWith(QStringLiteral("/streams/radio2.ogg")));
}

TEST_F(ChannelListTest, TheLastActionWinsWhileTheLinkTextIsRead)
{
    // The page answers only after the user acted again.
    web->holdAnswers = true;
    web->activeElementText = QStringLiteral("UK - One");
    const auto started = [&] { return wmp->calls.filter(QStringLiteral("setURL ")); };

    // Stop pressed meanwhile: nothing starts.
    EXPECT_TRUE(navigate(QStringLiteral("stream:radio1.mp3")));
    window.playback.cmdStop_Click();
    web->answerHeld();
    EXPECT_TRUE(started().isEmpty());

    // Another link clicked meanwhile: only that one plays.
    EXPECT_TRUE(navigate(QStringLiteral("stream:radio1.mp3")));
    EXPECT_TRUE(navigate(QStringLiteral("stream:radio2.ogg")));
    web->answerHeld();
    ASSERT_EQ(started().size(), 1);
    EXPECT_TRUE(started()[0].endsWith(QStringLiteral("/streams/radio2.ogg")));

    // A command link clicked meanwhile: the stream stays off.
    EXPECT_TRUE(navigate(QStringLiteral("stream:radio1.mp3")));
    EXPECT_TRUE(navigate(QStringLiteral("command:setproxy")));
    web->answerHeld();
    EXPECT_EQ(started().size(), 1);
}

TEST_F(ChannelListTest, CommandsRunByExactName)
{
    const QString list = modIE::ListServerAddress() + QStringLiteral("/streams/streamlist11.htm");
    web->navigations.clear();
    EXPECT_TRUE(navigate(QStringLiteral("COMMAND:reloadstreamlist")));
    ASSERT_EQ(web->navigations.size(), 1);
    EXPECT_EQ(web->navigations[0].url, list);
    EXPECT_EQ(web->navigations[0].flags, 14);
    EXPECT_EQ(web->calls.last(2).first(), QStringLiteral("Stop"));

    web->navigations.clear();
    for (const char* other : {"command:ReloadStreamList", "command:reloadstreamlist ", "command:restart"})
        navigate(QString::fromLatin1(other));
    EXPECT_TRUE(web->navigations.isEmpty());
    EXPECT_EQ(globals.blRestartApp, vbFalse);
}

TEST_F(ChannelListTest, CommandClosesThePlayerOnlyAfterProxyChange)
{
    for (const VBool changed : {vbFalse, vbTrue}) {
        globals.blProxyChanged = changed;
        wmp->calls.clear();
        navigate(QStringLiteral("command:nothing"));
        EXPECT_EQ(wmp->calls.contains(QStringLiteral("close")), changed == vbTrue);
    }
}

TEST_F(ChannelListTest, CountLinksTable)
{
    struct Count { std::optional<int> links; int count; };
    for (const Count c : {Count{0, 0}, Count{3, 0}, Count{4, 3}, Count{40, 39}, Count{std::nullopt, 0}, Count{100000, 99999}}) {
        web->linksLength = c.links;
        int answered = -1;
        window.channelList.CountLinks([&](std::int32_t n) { answered = n; });
        EXPECT_EQ(answered, c.count);
        EXPECT_EQ(window.vrChannelCount.toInt(), c.count);
    }
}

TEST_F(ChannelListTest, FailedLoadShowsTheErrorPageOnce)
{
    web->navigations.clear();
    wmp->calls.clear();
    window.channelList.NavigateError(QStringLiteral("http://127.0.0.1:1/streams/streamlist11.htm"), 0);
    EXPECT_EQ(wmp->calls, (QStringList{QStringLiteral("stop"), QStringLiteral("close")}));
    ASSERT_EQ(web->navigations.size(), 1);
    EXPECT_EQ(web->navigations[0].url, page("error.htm"));

    // The error page itself failing does not navigate again.
    window.channelList.NavigateError(page("error.htm"), 0);
    EXPECT_EQ(web->navigations.size(), 1);
}

TEST_F(ChannelListTest, AFailedLoadUnderAnUnusableProxyShowsWhy)
{
    web->navigations.clear();
    globals.proxyUnusable = true;
    window.channelList.NavigateError(QStringLiteral("http://127.0.0.1:1/streams/streamlist11.htm"), 0);
    ASSERT_EQ(web->navigations.size(), 1);
    EXPECT_EQ(web->navigations[0].url, page("proxyerror.htm"));
    window.channelList.NavigateError(page("proxyerror.htm"), 0);   // nor does that page again
    EXPECT_EQ(web->navigations.size(), 1);
}

TEST_F(ChannelListTest, ListTimerDeletesTheLeftoverScriptAndLoadsTheList)
{
    QTemporaryDir dir;
    paths.exePath = dir.filePath(QStringLiteral("velmoria"));
    QFile script(dir.filePath(QStringLiteral("Velmoria.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    web->navigations.clear();
    window.channelList.timList_Timer();
    EXPECT_FALSE(window.timList.isActive());
    EXPECT_FALSE(QFile::exists(script.fileName()));
    ASSERT_EQ(web->navigations.size(), 1);
    EXPECT_TRUE(web->navigations[0].url.endsWith(QStringLiteral("/streams/streamlist11.htm")));
}

TEST_F(ChannelListTest, ProxyTimerShowsTheProxyPageOnce)
{
    web->navigations.clear();
    window.channelList.timProxy_Timer();
    EXPECT_TRUE(web->navigations.isEmpty());
    globals.blProxyChanged = vbTrue;
    window.timProxy.start();
    window.channelList.timProxy_Timer();
    EXPECT_FALSE(window.timProxy.isActive());
    EXPECT_EQ(globals.blProxyChanged, vbFalse);
    ASSERT_EQ(web->navigations.size(), 1);
    EXPECT_EQ(web->navigations[0].url, page("proxy.htm"));
}

TEST_F(ChannelListTest, TheProxyPageSaysWhenTheStoredProxyCannotBeUsed)
{
    web->navigations.clear();
    globals.blProxyChanged = vbTrue;
    globals.proxyUnusable = true;
    window.channelList.timProxy_Timer();
    ASSERT_EQ(web->navigations.size(), 1);
    EXPECT_EQ(web->navigations[0].url, page("proxyerror.htm"));
}

TEST_F(ChannelListTest, NoContextMenuOverThePage)
{
    EXPECT_FALSE(window.channelList.oncontextmenu());
}

}

namespace {

// The closing sequence runs once the browser's navigation callback has returned, one turn
// of the event loop later, not inside it.
TEST_F(ChannelListTest, RestartCommandClosesAndStartsTheRestartScriptAfterTheCallback)
{
    QTemporaryDir dir;
    paths.exePath = dir.filePath(QStringLiteral("velmoria"));
    resources.data[{QStringLiteral("RES"), 100}] = QByteArray("#!/bin/sh\necho restart\n");
    const QString script = dir.filePath(QStringLiteral("Velmoria.sh"));
    QFile old(script);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
    old.close();
    window.show();
    wmp->calls.clear();
    urlCache.deletions.clear();

    EXPECT_TRUE(navigate(QStringLiteral("command:restartapp")));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(wmp->calls, QStringList{QStringLiteral("stop")});   // the command link's own stop only
    EXPECT_TRUE(urlCache.deletions.isEmpty());
    EXPECT_TRUE(shell.scripts.isEmpty());

    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(globals.blRestartApp, vbFalse);   // cleared once acted on
    EXPECT_EQ(wmp->calls.mid(0, 3), (QStringList{QStringLiteral("stop"), QStringLiteral("stop"), QStringLiteral("close")}));
    QFile written(script);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("#!/bin/sh\necho restart\n"));   // a fresh copy, not the stale one
    ASSERT_EQ(shell.scripts.size(), 1);
    EXPECT_EQ(shell.scripts[0].at(0), script);
    EXPECT_EQ(shell.scripts[0].at(1), paths.exePath);
}

TEST_F(ChannelListTest, PlainCloseStartsNoScriptAndGivesTheZoomBack)
{
    window.show();
    globals.vrZoom = 3;
    window.close();
    EXPECT_TRUE(shell.scripts.isEmpty());
    EXPECT_EQ(web->zoomLevel, 3);
    EXPECT_FALSE(urlCache.deletions.isEmpty());   // the cache clean-up runs at every close
}

}

namespace {

TEST_F(ChannelListTest, ErrorPageInAFolderWithBlanksIsRecognisedEncoded)
{
    paths.exePath = QStringLiteral("/opt/my player/velmoria");
    const QString errorPage = page("error.htm");
    web->navigations.clear();
    window.channelList.NavigateError(QUrl(errorPage).toString(QUrl::FullyEncoded), -102);
    EXPECT_TRUE(web->navigations.isEmpty());
}

}
