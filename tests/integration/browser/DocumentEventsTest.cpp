// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/browser/BrowserTestSupport.h"
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

namespace {
class DocumentEventsTest : public BrowserTest {};

const QByteArray page =
    "<html><head><title>Start</title></head><body style='margin:0'>"
    "<p id='para' style='height:100px'>Some text</p>"
    "<a id='link' href='stream:x'>Serbia - Radio</a><br>"
    "<input type='button' id='B1' value='Donate' onclick=\"document.title='clicked B1'\">"
    "<input type='submit' name='B2' value='Other' onclick=\"document.title='clicked B2'\">"
    "</body></html>";

class ContextMenuTest : public BrowserTest, public ::testing::WithParamInterface<bool> {};
}

TEST_P(ContextMenuTest, MenuOpensOnlyWhenTheHandlerAllowsIt)
{
    const bool allow = GetParam();
    sink.contextMenuAnswer = allow;
    server->setPage("/page.htm", page);
    ASSERT_TRUE(load(server->url(QStringLiteral("/page.htm"))));

    ASSERT_TRUE(clickUntil(centreOf(QStringLiteral("para")), [&] { return sink.count(QStringLiteral("ContextMenu")) > 0; },
                           Qt::RightButton));
    EXPECT_EQ(sink.count(QStringLiteral("ContextMenu")), 1);
    const bool opened = waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 1000);
    EXPECT_EQ(opened, allow);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

INSTANTIATE_TEST_SUITE_P(Answers, ContextMenuTest, ::testing::Bool());

TEST_F(DocumentEventsTest, PointerOverThePageRaisesMouseOver)
{
    server->setPage("/page.htm", page);
    ASSERT_TRUE(load(server->url(QStringLiteral("/page.htm"))));
    settle(300);
    EXPECT_EQ(sink.count(QStringLiteral("MouseOver")), 0);

    // The page follows the pointer only a moment after it has loaded: move until it does.
    const QPoint para = centreOf(QStringLiteral("para"));
    for (int i = 0; i < 10 && sink.count(QStringLiteral("MouseOver")) == 0; ++i) {
        hover(para + QPoint(i % 2, 0));
        waitUntil([&] { return sink.count(QStringLiteral("MouseOver")) > 0; }, 500);
    }
    ASSERT_GE(sink.count(QStringLiteral("MouseOver")), 1);
    const int first = sink.count(QStringLiteral("MouseOver"));
    settle(300);
    hover(centreOf(QStringLiteral("link")));
    EXPECT_TRUE(waitUntil([&] { return sink.count(QStringLiteral("MouseOver")) > first; }, 5000));
}

namespace {
class SilentTest : public BrowserTest, public ::testing::WithParamInterface<bool> {};
}

TEST_P(SilentTest, SilentBrowserShowsNoScriptDialog)
{
    const bool silent = GetParam();
    browser->setSilent(silent);
    server->setPage("/alert.htm",
        "<html><body><script>alert('hello'); var ok = confirm('sure?');"
        "document.title = 'after ' + ok;</script></body></html>");

    // A dialog runs its own event loop: look for it from a timer and close it.
    int dialogs = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ++dialogs;
                box->reject();
            }
        }
    });
    closer.start(50);
    browser->Navigate(server->url(QStringLiteral("/alert.htm")), 14);
    ASSERT_TRUE(waitUntil([&] { return view()->title().startsWith(QLatin1String("after")); }, 10000));
    closer.stop();
    EXPECT_EQ(dialogs, silent ? 0 : 2);
    EXPECT_EQ(view()->title(), QStringLiteral("after false"));
}

INSTANTIATE_TEST_SUITE_P(Modes, SilentTest, ::testing::Bool());

namespace {
struct ClickCase {
    const char* name;
    const char* title;   // the page's title afterwards
};
class ClickElementTest : public BrowserTest, public ::testing::WithParamInterface<ClickCase> {};
}

TEST_P(ClickElementTest, ClickReachesTheElementOfThatIdOrName)
{
    server->setPage("/page.htm", page);
    ASSERT_TRUE(load(server->url(QStringLiteral("/page.htm"))));
    browser->clickElement(QString::fromUtf8(GetParam().name));
    settle(500);
    EXPECT_EQ(view()->title(), QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Names, ClickElementTest, ::testing::Values(
    ClickCase{"B1", "clicked B1"},
    ClickCase{"B2", "clicked B2"},
    ClickCase{"B3", "Start"},
    ClickCase{"B1'); document.title=('x", "Start"}));

TEST_F(DocumentEventsTest, QueriesWithoutAPageAnswerNothing)
{
    EXPECT_EQ(linksLength(), std::nullopt);
    EXPECT_EQ(activeElementText(), std::nullopt);
}

TEST_F(DocumentEventsTest, QueryAnswersNeverReachADestroyedBrowsersCaller)
{
    server->setPage("/page.htm", page);
    ASSERT_TRUE(load(server->url(QStringLiteral("/page.htm"))));
    int answers = 0;
    browser->queryLinksLength([&](std::optional<int>) { ++answers; });
    browser->queryActiveElementText([&](std::optional<QString>) { ++answers; });
    browser.reset();
    settle(1000);
    EXPECT_EQ(answers, 0);
}

TEST_F(DocumentEventsTest, APageThatDoesNotAnswerInTimeAnswersNothingOnce)
{
    // The page's script keeps its renderer busy for longer than a query waits.
    server->setPage("/busy.htm", "<html><body><a id=\"a\" href=\"stream:x\">UK - One</a><script>"
                                 "setTimeout(function(){document.getElementById('a').focus();"
                                 "var end=Date.now()+4500;while(Date.now()<end){}},300);</script></body></html>");
    ASSERT_TRUE(load(server->url(QStringLiteral("/busy.htm"))));
    pause(600);
    QList<std::optional<QString>> answers;
    browser->queryActiveElementText([&](std::optional<QString> v) { answers << v; });
    EXPECT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, WebEngineBrowser::queryTimeoutMs + 1500));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0], std::nullopt);
    // The late answer of the page goes nowhere.
    settle(4000);
    EXPECT_EQ(answers.size(), 1);
}
