// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life over the platform doubles: label menus and their colours, the
// hidden menus, the help links, the notification icon, keys, the closing sequence, the
// view menu.
#include "controls/WrapLabel.h"
#include "player/browser/modIE.h"
#include "player/shell/HelpMenu.h"
#include "player/shell/frmMAIN.h"
#include "tests/unit/player/KeyProbe.h"
#include "tests/unit/player/PlayerFixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// Notes the next pop-up menu that opens, and closes it.
void closeNextPopup(QMenu** seen)
{
    QTimer::singleShot(50, [seen] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            *seen = menu;
            menu->close();
        }
    });
}

class MainWindowTest : public WindowFixture {
protected:
    MainWindowTest()
    {
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // The caption's text colour, as far as it shows in the rendered caption.
    QRgb renderedCaption(int index)
    {
        QLabel* label = window.lblMenu[static_cast<std::size_t>(index)];
        const QImage image = label->grab().toImage();
        const QColor wanted = label->palette().color(QPalette::WindowText);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == wanted.rgb()) return wanted.rgb();
        return 0x12345678;
    }
    void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at = QPoint(3, 3))
    {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button, {});
        QApplication::sendEvent(w, &e);
    }
    // The one address handed to the desktop's opener, with its show mode; nullptr: none.
    void expectOpened(const char* address, int showMode)
    {
        if (!address) {
            EXPECT_TRUE(shell.calls.isEmpty());
            return;
        }
        ASSERT_EQ(shell.calls.size(), 1);
        EXPECT_EQ(shell.calls[0].target, QString::fromLatin1(address));
        EXPECT_EQ(shell.calls[0].showMode, showMode);
    }
};

TEST_F(MainWindowTest, CaptionsCarryTheirAccessLetters)
{
    const char* captions[5] = {"&File ", "&View ", "&Tools ", "&Settings ", "&Support "};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(window.lblMenu[static_cast<std::size_t>(i)]->text(), QString::fromLatin1(captions[i]));
}

TEST_F(MainWindowTest, HotZoneColoursFollowTheMouse)
{
    const QRgb grey = qRgb(128, 128, 128), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    mouse(window.lblPopUp[1], QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(renderedCaption(1), white);
    EXPECT_EQ(renderedCaption(0), grey);
    // A right press blackens the caption and opens nothing.
    mouse(window.lblPopUp[1], QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_EQ(renderedCaption(1), black);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    mouse(window.lblPopUp[1], QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(renderedCaption(1), black);   // until the next move
    mouse(window.lblInfo[0], QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(renderedCaption(1), grey);
    // The update link lights up under the mouse; any listed control resets it.
    mouse(window.lblDown, QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(window.lblDown->palette().color(QPalette::WindowText).rgb(), white);
    mouse(window.imgLogo, QEvent::MouseMove, Qt::NoButton);
    EXPECT_EQ(window.lblDown->palette().color(QPalette::WindowText).rgb(), qRgb(192, 192, 192));
}

TEST_F(MainWindowTest, OnlyALeftPressOnTheHotZoneOpensItsMenu)
{
    QMenu* menus[5] = {window.mFile, window.mView, window.mTools, window.mSettings, window.mHelp};
    for (int i = 0; i < 5; ++i) {
        QMenu* seen = nullptr;
        closeNextPopup(&seen);
        mouse(window.lblPopUp[static_cast<std::size_t>(i)], QEvent::MouseButtonPress, Qt::LeftButton);
        EXPECT_EQ(seen, menus[i]) << i;
        EXPECT_EQ(window.lblMenu[static_cast<std::size_t>(i)]->palette().color(QPalette::WindowText).rgb(), qRgb(0, 0, 0));
    }
    // The caption itself is no button.
    QMenu* seen = nullptr;
    closeNextPopup(&seen);
    mouse(window.lblMenu[0], QEvent::MouseButtonPress, Qt::LeftButton);
    QTest::qWait(120);
    EXPECT_EQ(seen, nullptr);
}

TEST_F(MainWindowTest, HiddenMenusHoldTheirExactItems)
{
    auto texts = [](QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions()) t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    };
    EXPECT_EQ(texts(window.mFile), (QStringList{"Open URL...", "-", "Title History...", "-", "Exit"}));
    EXPECT_EQ(texts(window.mView), (QStringList{"Stretch to fit", "-", "Full screen mode", "-", "Pause", "Live"}));
    EXPECT_EQ(texts(window.mTools), (QStringList{"Capture frame", "-", "Extra Tweaks", "-", "Record", "Partial songs", "-", "Sleep Timer"}));
    EXPECT_FALSE(window.mnuTools[0]->isEnabled());
    EXPECT_EQ(texts(window.mExtra),
              (QStringList{"Outlook Express", "Internet Explorer", "Media Player", "Windows", "-", "Tweak It All"}));
    EXPECT_EQ(texts(window.mSettings), (QStringList{"&Proxy...", "-", "Title notifications"}));
    EXPECT_EQ(texts(window.mPopUp), (QStringList{"Restore", "-", "About...", "-", "Exit"}));
    EXPECT_EQ(window.mPopUp->defaultAction(), window.mnuPopUp[0]);
    const QStringList help = texts(window.mHelp);
    ASSERT_EQ(help.size(), 14);
    EXPECT_EQ(help[0], QStringLiteral("Online Help..."));
    EXPECT_EQ(help[9], QStringLiteral("Quorvane Inc. on the Web"));
    EXPECT_EQ(help[13], QStringLiteral("About..."));
    EXPECT_EQ(window.mnuHelp[0]->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_FALSE(window.mnuHelp[11]->isVisible());
    EXPECT_FALSE(window.mnuHelp[12]->isVisible());
    EXPECT_FALSE(window.mnuView[0]->isChecked());
    EXPECT_FALSE(window.mnuView[2]->isChecked());
}

struct HelpCase {
    int index;
    const char* address;   // nullptr: opens nothing
    bool minimises;
};

class HelpLinks : public MainWindowTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpLinks, OpenTheirPageMaximisedAndMinimiseAsTheTableSays)
{
    qputenv("VELMORIA_LIST_SERVER", "list.example:81");
    qputenv("VELMORIA_SITE", "site.example");
    qputenv("VELMORIA_SITE_ALT", "www.site.example");
    const HelpCase& c = GetParam();
    window.mnuHelp[static_cast<std::size_t>(c.index)]->trigger();
    expectOpened(c.address, 3);
    EXPECT_EQ(window.isHidden(), c.minimises);
    EXPECT_EQ(tray.shown, c.minimises);
    qunsetenv("VELMORIA_LIST_SERVER");
    qunsetenv("VELMORIA_SITE");
    qunsetenv("VELMORIA_SITE_ALT");
}

INSTANTIATE_TEST_SUITE_P(Rows, HelpLinks, ::testing::Values(
    HelpCase{0, "http://list.example:81/faq.htm", true},
    HelpCase{2, "http://site.example/discuss-about-velmoria-live-klx-player/", true},
    HelpCase{3, "http://site.example/discuss-about-velmoria-live-klx-player/", true},
    HelpCase{4, "http://site.example/discuss-about-velmoria-live-klx-player/", true},
    HelpCase{6, "http://site.example/download-velmoria-live-klx-player/", false},
    HelpCase{8, "http://list.example:81/", true},
    HelpCase{9, "http://www.site.example/", true},
    HelpCase{11, nullptr, false}));

TEST_F(MainWindowTest, EscapeHidesIntoTheTrayAndADoubleClickBringsItBack)
{
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isHidden());
    EXPECT_TRUE(tray.shown);
    EXPECT_EQ(tray.tip, QStringLiteral("Velmoria - Rare KLX Player"));
    EXPECT_EQ(globals.blInTray, vbTrue);

    tray.send(ITrayIcon::msgLeftDoubleClick);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(tray.shown);
    EXPECT_EQ(globals.blInTray, vbFalse);
}

TEST_F(MainWindowTest, TheIconMenuRestoresAndCloses)
{
    QTest::keyClick(&window, Qt::Key_Escape);
    QMenu* seen = nullptr;
    closeNextPopup(&seen);
    tray.send(ITrayIcon::msgRightButtonUp);
    EXPECT_EQ(seen, window.mPopUp);
    EXPECT_TRUE(window.isHidden());   // the menu alone restores nothing
    window.mnuPopUp[0]->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.shown);
}

TEST_F(MainWindowTest, WithoutATrayMinimisingKeepsTheWindowReachable)
{
    tray.present = false;
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isHidden());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(tray.shown);
}

TEST_F(MainWindowTest, ATrayThatGoesAwayGivesTheWindowBack)
{
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(window.isHidden());
    tray.present = false;
    tray.shown = false;
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isVisible(); }, 5000));
}

TEST_F(MainWindowTest, AltF4IsSwallowedBeforeAnyWidgetOfTheWindowSeesIt)
{
    for (QWidget* target : {static_cast<QWidget*>(&window), static_cast<QWidget*>(window.lblStatus)}) {
        KeyProbe probe(target);
        QTest::keyClick(target, Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(probe.saw(Qt::AltModifier | Qt::Key_F4)) << target->objectName().toStdString();
        QTest::keyClick(target, Qt::Key_F4);   // F4 alone passes: the probe does see keys
        EXPECT_TRUE(probe.saw(QKeyCombination(Qt::Key_F4))) << target->objectName().toStdString();
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(wmp->calls.filter(QStringLiteral("close")).isEmpty());
}

TEST_F(MainWindowTest, ClosingRemovesTheIconFirstAndClosesThePlayerBeforeTheCacheCleanUp)
{
    QStringList log;
    registry.log = &log;
    urlCache.log = &log;
    QTest::keyClick(&window, Qt::Key_Escape);
    tray.calls.clear();
    wmp->calls.clear();
    wmp->log = &log;
    log.clear();
    window.mnuPopUp[4]->trigger();   // "Exit" of the icon menu
    EXPECT_EQ(tray.calls.value(0), QStringLiteral("remove"));
    EXPECT_EQ(wmp->calls.mid(0, 2), (QStringList{QStringLiteral("stop"), QStringLiteral("close")}));
    EXPECT_FALSE(urlCache.deletions.isEmpty());
    // One log of the player's calls and the cache clean-up: the player is closed first.
    const qsizetype closed = log.indexOf(QStringLiteral("player close"));
    const qsizetype firstCleanUp = log.indexOf(QRegularExpression(QStringLiteral("cache .*")));   // an exact match
    ASSERT_GE(closed, 0) << log.join(QLatin1Char('|')).toStdString();
    ASSERT_GE(firstCleanUp, 0) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_LT(closed, firstCleanUp) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(globals.blInTray, vbFalse);
}

TEST_F(MainWindowTest, ViewItemsOnlyBeepWhileTheLogoShows)
{
    ASSERT_TRUE(window.imgLogo->isVisible());
    const int beeps = box.beeps;
    window.mnuView[0]->trigger();
    window.mnuView[2]->trigger();
    EXPECT_EQ(box.beeps, beeps + 2);
    EXPECT_FALSE(window.mnuView[0]->isChecked());
    EXPECT_FALSE(window.mnuView[2]->isChecked());
    EXPECT_FALSE(wmp->stretch);
    EXPECT_FALSE(wmp->full);
}

TEST_F(MainWindowTest, StretchInAnyStateFullScreenOnlyWhilePlaying)
{
    wmp->emitPlayStateChange(2);   // paused: the player view
    window.mnuView[0]->trigger();
    EXPECT_TRUE(wmp->stretch);
    EXPECT_TRUE(window.mnuView[0]->isChecked());
    window.mnuView[2]->trigger();
    EXPECT_FALSE(wmp->full);
    EXPECT_TRUE(window.mnuView[2]->isChecked());   // the mark moved, the mode did not
    wmp->emitMouseMove(0, 0, 1, 1);
    EXPECT_FALSE(window.mnuView[2]->isChecked());  // and the next move over the video takes it back

    wmp->emitPlayStateChange(3);
    wmp->emitMouseUp(2, 0, 1, 1);                   // a right click does nothing
    EXPECT_FALSE(wmp->full);
    wmp->emitMouseUp(1, 0, 1, 1);
    EXPECT_TRUE(wmp->full);
    EXPECT_TRUE(window.mnuView[2]->isChecked());
    wmp->emitMouseUp(1, 0, 1, 1);
    EXPECT_FALSE(wmp->full);
    EXPECT_FALSE(window.mnuView[2]->isChecked());
}

TEST_F(MainWindowTest, SponsorPictureClicksTheSponsorPagesButton)
{
    window.imgMbDonate->show();
    mouse(window.imgMbDonate, QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(window.imgMbDonate, QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_EQ(browsers.made.at(1)->clickedElements, QStringList{QStringLiteral("B1")});
}

// The sponsor browser is never seen: what its page asks to show goes to the desktop's
// browser, and the page itself stays.
TEST_F(MainWindowTest, WhatTheSponsorPageOpensGoesToTheDesktopsBrowser)
{
    struct Case {
        const char* what;
        bool newWindow;
        const char* url;
        bool cancelled;
        const char* opened;
    };
    const Case cases[] = {
        {"a new window for a web page", true, "http://sponsor.example/give", false, "http://sponsor.example/give"},
        {"a new window for a secure page", true, "https://sponsor.example/", false, "https://sponsor.example/"},
        {"a new window for a mail address", true, "mailto:help@sponsor.example", false, "mailto:help@sponsor.example"},
        {"a new window for a local file", true, "file:///etc/passwd", false, nullptr},
        {"a new window for a script", true, "javascript:alert(1)", false, nullptr},
        {"the page navigating to a web page", false, "http://sponsor.example/pay", true, "http://sponsor.example/pay"},
        {"the page navigating to a local file", false, "file:///tmp/x.htm", true, nullptr},
        {"the sponsor page itself", false, "res://velmoria.rcc/ecommerce.htm", false, nullptr},
    };
    FakeWebBrowser& sponsor = *browsers.made.at(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell.calls.clear();
        bool cancelled = false;
        if (c.newWindow) sponsor.fireNewWindow3(QString::fromLatin1(c.url));
        else cancelled = sponsor.fireBeforeNavigate2(QString::fromLatin1(c.url));
        EXPECT_EQ(cancelled, c.cancelled);
        expectOpened(c.opened, 1);
    }
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, UpdateLinkOpensTheListServerAndMinimises)
{
    mouse(window.lblDown, QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(window.lblDown, QEvent::MouseButtonRelease, Qt::LeftButton);
    ASSERT_EQ(shell.calls.size(), 1);
    EXPECT_EQ(shell.calls[0].target, modIE::ListServerAddress() + QStringLiteral("/"));
    EXPECT_EQ(shell.calls[0].showMode, 3);
    EXPECT_TRUE(window.isHidden());
}

}
