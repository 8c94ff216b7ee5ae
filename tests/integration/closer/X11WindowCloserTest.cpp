// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/closer/CloserTestSupport.h"
#include "platform/linux/x11/X11WindowCloser.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) clash with the names of other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class X11WindowCloserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new PrivateXvfb;
        ASSERT_TRUE(server->start()) << "Xvfb did not start";
        qputenv("DISPLAY", server->display().toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        display = XOpenDisplay(server->display().toLocal8Bit().constData());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        if (display) XCloseDisplay(display);
    }

    TestWindow& open(const QStringList& arguments)
    {
        windows.push_back(std::make_unique<TestWindow>());
        EXPECT_TRUE(windows.back()->start(server->display(), arguments)) << arguments.join(' ').toStdString();
        return *windows.back();
    }

    void setWindowList(Window on, const char* property, const std::vector<Window>& list)
    {
        std::vector<unsigned long> ids(list.begin(), list.end());
        XChangeProperty(display, on, XInternAtom(display, property, False), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(ids.data()), static_cast<int>(ids.size()));
        XSync(display, False);
    }

    static PrivateXvfb* server;
    Display* display = nullptr;
    std::vector<std::unique_ptr<TestWindow>> windows;
};
PrivateXvfb* X11WindowCloserTest::server = nullptr;

TEST_F(X11WindowCloserTest, FindsByClassAndTitleWholeTextIgnoringCase)
{
    TestWindow& alpha = open({"--class", "AlphaApp", "--instance", "alphainst", "--title", "Alpha Window"});
    TestWindow& beta = open({"--class", "BetaApp", "--title", "Beta"});
    TestWindow& legacy = open({"--class", "LegacyApp", "--title", "Old Style", "--legacy-title"});
    X11WindowCloser closer;

    struct Case {
        const char* className;
        const char* title;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"alphaapp", "", alpha.id()},
        {"", "ALPHA WINDOW", alpha.id()},
        {"AlphaApp", "Alpha Window", alpha.id()},
        {"BETAAPP", "beta", beta.id()},
        {"AlphaApp", "Beta", 0},             // both must match the same window
        {"Alpha", "", 0},                    // whole text only
        {"", "Alpha", 0},
        {"alphainst", "", 0},                // the instance part of WM_CLASS is not the class
        {"", "stale Alpha Window", 0},       // _NET_WM_NAME wins over WM_NAME
        {"", "old style", legacy.id()},      // WM_NAME alone serves
        {"NoSuchApp", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(closer.findWindow(QString::fromUtf8(c.className), QString::fromUtf8(c.title)), c.expected)
            << c.className << " / " << c.title;
    }
}

TEST_F(X11WindowCloserTest, TakesTheFrontMostOfSeveralMatches)
{
    TestWindow& back = open({"--class", "TwinApp", "--title", "Twin"});
    TestWindow& front = open({"--class", "TwinApp", "--title", "Twin"});
    X11WindowCloser closer;
    EXPECT_EQ(closer.findWindow("TwinApp", ""), front.id());
    XRaiseWindow(display, back.id());
    XSync(display, False);
    EXPECT_EQ(closer.findWindow("TwinApp", ""), back.id());
}

TEST_F(X11WindowCloserTest, ClosesAWindowThatTakesTheRequest)
{
    TestWindow& window = open({"--class", "CloseMe", "--title", "Close Me"});
    X11WindowCloser closer;
    const std::uint64_t id = closer.findWindow("CloseMe", "");
    ASSERT_EQ(id, window.id());
    EXPECT_TRUE(closer.closeWindow(id));
    EXPECT_TRUE(window.waitGone(5000));
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_EQ(closer.findWindow("CloseMe", ""), 0u);
}

TEST_F(X11WindowCloserTest, GivesUpOnAWindowThatIgnoresTheRequest)
{
    TestWindow& window = open({"--class", "Stubborn", "--title", "Stubborn", "--ignore-close"});
    X11WindowCloser closer;
    const std::uint64_t id = closer.findWindow("Stubborn", "");
    ASSERT_EQ(id, window.id());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(closer.closeWindow(id));
    EXPECT_GE(timer.elapsed(), X11WindowCloser::closeWaitMs - 100);
    EXPECT_LT(timer.elapsed(), X11WindowCloser::closeWaitMs + 3000);
    EXPECT_TRUE(window.running());
    EXPECT_EQ(closer.findWindow("Stubborn", ""), id);
}

TEST_F(X11WindowCloserTest, LeavesAloneAWindowThatDoesNotOfferTheRequest)
{
    TestWindow& window = open({"--class", "NoProtocol", "--title", "No Protocol", "--no-delete-protocol"});
    X11WindowCloser closer;
    const std::uint64_t id = closer.findWindow("NoProtocol", "");
    ASSERT_EQ(id, window.id());
    EXPECT_FALSE(closer.closeWindow(id));
    EXPECT_FALSE(window.waitGone(500));
    EXPECT_FALSE(closer.closeWindow(0));
    EXPECT_FALSE(closer.closeWindow(0x7fffff0));   // no such window: no hang, no crash
}

TEST_F(X11WindowCloserTest, FindsTheClientInsideAFrame)
{
    TestWindow& window = open({"--class", "Framed", "--title", "Framed"});
    const Window root = DefaultRootWindow(display);
    const Window frame = XCreateSimpleWindow(display, root, 0, 0, 200, 200, 0, 0, 0);
    XReparentWindow(display, window.id(), frame, 5, 20);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long state[2] = {1, static_cast<long>(None)};
    XChangeProperty(display, window.id(), wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    XMapWindow(display, frame);
    XSync(display, False);

    X11WindowCloser closer;
    EXPECT_EQ(closer.findWindow("Framed", "Framed"), window.id());
    EXPECT_TRUE(closer.closeWindow(window.id()));
    EXPECT_TRUE(window.waitGone(5000));
    XDestroyWindow(display, frame);
    XSync(display, False);
}

TEST_F(X11WindowCloserTest, FollowsTheWindowManagersListWhileTheManagerLives)
{
    TestWindow& lower = open({"--class", "Listed", "--title", "Lower"});
    TestWindow& upper = open({"--class", "Listed", "--title", "Upper"});
    TestWindow& unlisted = open({"--class", "Unlisted", "--title", "Unlisted"});
    const Window root = DefaultRootWindow(display);
    const Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    setWindowList(check, "_NET_SUPPORTING_WM_CHECK", {check});
    setWindowList(root, "_NET_SUPPORTING_WM_CHECK", {check});
    // The manager's stacking order (bottom first) puts "Lower" on top, against the tree.
    setWindowList(root, "_NET_CLIENT_LIST_STACKING", {upper.id(), lower.id()});

    X11WindowCloser closer;
    EXPECT_EQ(closer.findWindow("Listed", ""), lower.id());
    EXPECT_EQ(closer.findWindow("Unlisted", ""), 0u);

    // A manager that has gone leaves a stale list behind: the tree is used again.
    XDestroyWindow(display, check);
    XSync(display, False);
    EXPECT_EQ(closer.findWindow("Unlisted", ""), unlisted.id());
    EXPECT_EQ(closer.findWindow("Listed", ""), upper.id());

    XDeleteProperty(display, root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False));
    XDeleteProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False));
    XSync(display, False);
}

} // namespace

namespace {

TEST(X11WindowCloserWithoutDisplay, FindsAndClosesNothing)
{
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":4242");   // no server there
    {
        X11WindowCloser closer;
        EXPECT_EQ(closer.findWindow("AnyApp", ""), 0u);
        EXPECT_EQ(closer.findWindow("", "Any Title"), 0u);
        EXPECT_FALSE(closer.closeWindow(0x400001));
    }
    qputenv("DISPLAY", saved);
}

} // namespace
