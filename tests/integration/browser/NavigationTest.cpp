// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/browser/BrowserTestSupport.h"

namespace {
class NavigationTest : public BrowserTest {};

const QByteArray listPage =
    "<html><body>"
    "<a id='spaced' href='stream:Serbia Radio'>Serbia - Radio Beograd</a><br>"
    "<a id='encoded' href='stream:Serbia%20Radio'>Serbia - Radio Two</a><br>"
    "<a id='capitals' href='STREAM:Bosnia'>Bosnia - BN</a><br>"
    "<a id='command' href='command:setproxy'>Proxy settings</a><br>"
    "<a id='plain' href='/other.htm'>Other page</a>"
    "</body></html>";

struct LinkCase {
    const char* id;
    const char* address;   // as BeforeNavigate2 reports it
    const char* text;      // the clicked link's text
};

class LinkClickTest : public BrowserTest, public ::testing::WithParamInterface<LinkCase> {};
}

TEST_P(LinkClickTest, RealClickRaisesBeforeNavigateAndCancelKeepsThePage)
{
    server->setPage("/list.htm", listPage);
    const QString list = server->url(QStringLiteral("/list.htm"));
    ASSERT_TRUE(load(list));
    EXPECT_EQ(linksLength(), 5);
    sink.events.clear();

    ASSERT_TRUE(clickUntil(centreOf(QString::fromLatin1(GetParam().id)),
                           [&] { return sink.count(QStringLiteral("Before ")) > 0; }));
    settle();

    EXPECT_EQ(sink.navigation(), QStringList{QStringLiteral("Before ") + QString::fromLatin1(GetParam().address)});
    EXPECT_EQ(browser->LocationURL(), list);
    EXPECT_EQ(activeElementText(), QString::fromLatin1(GetParam().text));
    EXPECT_EQ(linksLength(), 5);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkClickTest, ::testing::Values(
    LinkCase{"spaced", "stream:Serbia%20Radio", "Serbia - Radio Beograd"},
    LinkCase{"encoded", "stream:Serbia%20Radio", "Serbia - Radio Two"},
    LinkCase{"capitals", "stream:Bosnia", "Bosnia - BN"},
    LinkCase{"command", "command:setproxy", "Proxy settings"}));

TEST_F(NavigationTest, OrdinaryLinkIsFollowedWithCompleteEventsInOrder)
{
    server->setPage("/list.htm", listPage);
    server->setPage("/other.htm", "<html><body><a href='/list.htm'>back</a></body></html>");
    ASSERT_TRUE(load(server->url(QStringLiteral("/list.htm"))));
    sink.events.clear();

    ASSERT_TRUE(clickUntil(centreOf(QStringLiteral("plain")), [&] { return sink.count(QStringLiteral("Before ")) > 0; }));
    const QString other = server->url(QStringLiteral("/other.htm"));
    ASSERT_TRUE(waitUntil([&] { return sink.count(QStringLiteral("Document ")) == 1; }, 10000));
    EXPECT_EQ(sink.navigation(), (QStringList{QStringLiteral("Before ") + other, QStringLiteral("Complete2 ") + other,
                                              QStringLiteral("Document ") + other}));
    EXPECT_EQ(browser->LocationURL(), other);
    EXPECT_EQ(linksLength(), 1);
}

TEST_F(NavigationTest, CancelledNavigateKeepsThePageAndRaisesNothingElse)
{
    server->setPage("/list.htm", listPage);
    const QString list = server->url(QStringLiteral("/list.htm"));
    ASSERT_TRUE(load(list));
    sink.events.clear();

    browser->Navigate(QStringLiteral("command:reloadstreamlist"), 14);
    settle();
    EXPECT_EQ(sink.navigation(), QStringList{QStringLiteral("Before command:reloadstreamlist")});
    EXPECT_EQ(browser->LocationURL(), list);
}

TEST_F(NavigationTest, ScriptClickRunsNothingAndLeavesTheActiveElementOnTheBody)
{
    // Only a real click moves the focus to the link, and only a real click plays.
    server->setPage("/list.htm", listPage);
    ASSERT_TRUE(load(server->url(QStringLiteral("/list.htm"))));
    evaluate(QStringLiteral("document.getElementById('spaced').click()"));
    settle();
    EXPECT_EQ(sink.count(QStringLiteral("Before stream:")), 0);
    const auto text = activeElementText();
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains(QStringLiteral("Proxy settings")));   // the whole body's text
}

TEST_F(NavigationTest, BrowserDestroyedByItsOwnHandlerDoesNotCrash)
{
    // A command may close the window that holds the browser from inside BeforeNavigate2.
    struct ClosingSink : RecordingSink {
        std::unique_ptr<WebEngineBrowser>* owner = nullptr;
        void BeforeNavigate2(const QString& url, bool& cancel) override
        {
            RecordingSink::BeforeNavigate2(url, cancel);
            if (url.startsWith(QLatin1String("command:"))) owner->reset();
        }
    } closing;
    closing.owner = &browser;
    server->setPage("/list.htm", listPage);
    ASSERT_TRUE(load(server->url(QStringLiteral("/list.htm"))));
    browser->setEventSink(&closing);

    ASSERT_TRUE(clickUntil(centreOf(QStringLiteral("command")), [&] { return !browser; }));
    settle();
    EXPECT_EQ(closing.navigation(), QStringList{QStringLiteral("Before command:setproxy")});
}

TEST_F(NavigationTest, FramesRaiseBeforeNavigateOnlyForTheLinkSchemes)
{
    server->setPage("/frame.htm", "<html><body style='margin:0'><a id='inner' href='stream:Framed'>Framed - Radio</a></body></html>");
    server->setPage("/outer.htm",
        "<html><body style='margin:0'><iframe id='frame' src='/frame.htm' style='border:0;width:300px;height:100px'>"
        "</iframe></body></html>");
    const QString outer = server->url(QStringLiteral("/outer.htm"));
    ASSERT_TRUE(load(outer));
    ASSERT_TRUE(waitUntil([&] {
        return evaluate(QStringLiteral("(function(){var d=document.getElementById('frame').contentDocument;"
                                       "return !!(d && d.getElementById('inner'));})()")).toBool();
    }, 5000));
    EXPECT_EQ(sink.count(QStringLiteral("Before ")), 1);   // the frame's own page raised none

    const QVariantList r = evaluate(QStringLiteral(
        "(function(){var b=document.getElementById('frame').contentDocument.getElementById('inner')"
        ".getBoundingClientRect();return [b.left+b.width/2,b.top+b.height/2];})()")).toList();
    ASSERT_EQ(r.size(), 2);
    ASSERT_TRUE(clickUntil(QPoint(qRound(r[0].toDouble()), qRound(r[1].toDouble())),
                           [&] { return sink.count(QStringLiteral("Before stream:")) > 0; }));
    ASSERT_EQ(sink.count(QStringLiteral("Before stream:")), 1);
    settle();
    EXPECT_EQ(sink.navigation().last(), QStringLiteral("Before stream:Framed"));
    EXPECT_EQ(browser->LocationURL(), outer);
    EXPECT_EQ(sink.count(QStringLiteral("Error ")), 0);
}
