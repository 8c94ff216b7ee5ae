// SPDX-License-Identifier: GPL-3.0-or-later
// Stream and command links run only when the user activated them: whatever a page's own
// script does to reach such an address is cancelled and raises nothing, and the user's
// click on a link of the same page still works.
#include "tests/integration/browser/BrowserTestSupport.h"
#include <QAccessible>
#include <QAccessibleActionInterface>

namespace {

struct ScriptCase {
    const char* name;
    const char* body;   // the page's own part; the page puts a real link "real" above it
    bool needsClick;    // the script runs when the user clicks the element "trigger"
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptNavigationTest : public BrowserTest, public ::testing::WithParamInterface<ScriptCase> {
protected:
    static QByteArray page(const ScriptCase& c)
    {
        return QByteArray("<html><body style='margin:0'><p><a id='real' href='stream:Real'>Serbia - Real Radio</a></p>")
               + c.body + "</body></html>";
    }
    int linkEvents() const
    {
        return sink.count(QStringLiteral("Before stream:")) + sink.count(QStringLiteral("Before command:"));
    }
};

class LinkGuardTest : public BrowserTest {};

// The web engine's accessibility interfaces are built without type information, which
// the sanitizer's check of the dynamic type cannot read: what calls into them goes
// without that check.
#define VELMORIA_NO_TYPE_CHECK __attribute__((no_sanitize("vptr")))

// The page's link of that name in the accessibility tree below the interface.
VELMORIA_NO_TYPE_CHECK QAccessibleInterface* accessibleLink(QAccessibleInterface* node, const QString& name, int depth = 0)
{
    if (!node || depth > 20) return nullptr;
    if (node->role() == QAccessible::Link && node->text(QAccessible::Name) == name) return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* found = accessibleLink(node->child(i), name, depth + 1)) return found;
    return nullptr;
}

// Its actions; called here rather than through the header's inline helper, which is
// checked where it is compiled.
VELMORIA_NO_TYPE_CHECK QAccessibleActionInterface* actionsOf(QAccessibleInterface* link)
{
    return link ? static_cast<QAccessibleActionInterface*>(link->interface_cast(QAccessible::ActionInterface)) : nullptr;
}

// Whether a screen reader can move the focus to it.
VELMORIA_NO_TYPE_CHECK bool focusable(QAccessibleInterface* link)
{
    QAccessibleActionInterface* actions = actionsOf(link);
    return actions && actions->actionNames().contains(QAccessibleActionInterface::setFocusAction());
}

VELMORIA_NO_TYPE_CHECK void focus(QAccessibleInterface* link)
{
    actionsOf(link)->doAction(QAccessibleActionInterface::setFocusAction());
}
}

TEST_P(ScriptNavigationTest, RunsNothingWhileARealClickStillWorks)
{
    const ScriptCase& c = GetParam();
    server->setPage("/frame.htm", "<html><body><script>setTimeout(function(){"
                                  "top.location.href='command:restartapp';location.href='stream:Framed';},200);"
                                  "</script></body></html>");
    server->setPage("/case.htm", page(c));
    const QString address = server->url(QStringLiteral("/case.htm"));
    // A navigation refused while the page loads ends that load early: the page is there,
    // though no DocumentComplete may come.
    browser->Navigate(address, 0);
    ASSERT_TRUE(waitUntil([&] {
        return evaluate(QStringLiteral("!!document.getElementById('real')")).toBool();
    }, 10000));
    if (c.needsClick) {
        const QPoint trigger = centreOf(QStringLiteral("trigger"));
        ASSERT_TRUE(clickUntil(trigger, [&] {
            return evaluate(QStringLiteral("document.body.dataset.clicked === '1'")).toBool();
        }));
    }
    settle(1500);   // past the timers of the page and the life of a user's activation
    EXPECT_EQ(linkEvents(), 0) << sink.events.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(browser->LocationURL(), address);

    ASSERT_TRUE(clickUntil(centreOf(QStringLiteral("real")), [&] { return linkEvents() > 0; }));
    settle(300);
    EXPECT_EQ(linkEvents(), 1);
    EXPECT_EQ(sink.navigation().last(), QStringLiteral("Before stream:Real"));
    EXPECT_EQ(activeElementText(), QStringLiteral("Serbia - Real Radio"));
}

INSTANTIATE_TEST_SUITE_P(Pages, ScriptNavigationTest, ::testing::Values(
    ScriptCase{"Location", "<script>location.href='command:restartapp';</script>", false},
    ScriptCase{"Timer", "<script>setTimeout(function(){location.href='stream:Timed';},300);</script>", false},
    ScriptCase{"Form", "<form id='f' action='command:restartapp'></form>"
                       "<script>setTimeout(function(){document.getElementById('f').submit();},100);</script>", false},
    ScriptCase{"WindowOpen", "<script>window.open('stream:Opened');window.open('command:restartapp','_top');</script>",
               false},
    ScriptCase{"ScriptClick", "<a id='hidden' href='command:restartapp'>Restart</a>"
                              "<script>setTimeout(function(){document.getElementById('hidden').click();},100);</script>",
               false},
    ScriptCase{"Frame", "<iframe src='/frame.htm' style='width:50px;height:20px'></iframe>", false},
    // A forged report of an activation, in the form a guess at ours would take.
    ScriptCase{"ForgedReport", "<script>console.log('velmoria:activated:command:restartapp');"
                               "location.href='command:restartapp';</script>", false},
    // The user's click somewhere else, which the page turns into a command at once.
    ScriptCase{"AfterAClickElsewhere", "<div id='trigger' style='width:300px;height:60px;background:#ccc' "
                                       "onclick=\"document.body.dataset.clicked='1';"
                                       "location.href='command:restartapp';\">Press</div>", true},
    // The user's click on a stream link, which the page's handler turns into a command.
    ScriptCase{"LinkRedirected", "<a id='trigger' href='stream:Shown' style='display:block;width:300px;height:60px' "
                                 "onclick=\"document.body.dataset.clicked='1';event.preventDefault();"
                                 "location.href='command:restartapp';\">Serbia - Shown</a>", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkGuardTest, KeyOnAFocusedLinkRunsIt)
{
    server->setPage("/keys.htm", "<html><body><a id='k' href='command:reloadstreamlist'>Reload list</a></body></html>");
    ASSERT_TRUE(load(server->url(QStringLiteral("/keys.htm"))));
    // A script may move the focus; only the user's key activates the link.
    evaluate(QStringLiteral("document.getElementById('k').focus()"));
    settle(300);
    EXPECT_EQ(sink.count(QStringLiteral("Before command:")), 0);
    view()->setFocus();
    for (int i = 0; i < 10 && sink.count(QStringLiteral("Before command:")) == 0; ++i) {
        QTest::keyClick(mouseTarget(), Qt::Key_Return);
        waitUntil([&] { return sink.count(QStringLiteral("Before command:")) > 0; }, 1000);
    }
    EXPECT_EQ(sink.navigation().last(), QStringLiteral("Before command:reloadstreamlist"));
}

TEST_F(LinkGuardTest, EachActivationRunsOneNavigationOnly)
{
    // One click, then the page's script goes to the same address again: only the click runs.
    server->setPage("/twice.htm", "<html><body><a id='l' href='stream:Once' "
                                  "onclick=\"setTimeout(function(){location.href='stream:Once';},50);\">"
                                  "Serbia - Once</a></body></html>");
    ASSERT_TRUE(load(server->url(QStringLiteral("/twice.htm"))));
    ASSERT_TRUE(clickUntil(centreOf(QStringLiteral("l")), [&] { return sink.count(QStringLiteral("Before stream:")) > 0; }));
    settle(800);
    EXPECT_EQ(sink.count(QStringLiteral("Before stream:Once")), 1);
}

// A screen reader reaches a link through the accessibility interface: it moves the focus
// there and the user's key activates it. The engine builds its accessibility tree only
// when asked to by the environment (the test's entry sets it).
TEST_F(LinkGuardTest, LinkFocusedThroughTheAccessibilityInterfaceRunsOnTheUsersKey)
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        GTEST_SKIP() << "the engine's accessibility is off";
    QAccessible::setActive(true);
    server->setPage("/a11y.htm", "<html><body><p>Channels</p>"
                                 "<a id='a' href='stream:Spoken'>Serbia - Spoken Radio</a></body></html>");
    ASSERT_TRUE(load(server->url(QStringLiteral("/a11y.htm"))));
    QAccessibleInterface* link = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        link = accessibleLink(QAccessible::queryAccessibleInterface(view()), QStringLiteral("Serbia - Spoken Radio"));
        return focusable(link);
    }, 10000));
    focus(link);
    ASSERT_TRUE(waitUntil([&] { return activeElementText() == QStringLiteral("Serbia - Spoken Radio"); }, 5000));
    settle(300);
    EXPECT_EQ(sink.count(QStringLiteral("Before stream:")), 0);   // the focus alone runs nothing

    view()->setFocus();
    for (int i = 0; i < 10 && sink.count(QStringLiteral("Before stream:")) == 0; ++i) {
        QTest::keyClick(mouseTarget(), Qt::Key_Return);
        waitUntil([&] { return sink.count(QStringLiteral("Before stream:")) > 0; }, 1000);
    }
    EXPECT_EQ(sink.navigation().last(), QStringLiteral("Before stream:Spoken"));
    QAccessible::setActive(false);
}
