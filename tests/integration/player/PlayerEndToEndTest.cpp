// SPDX-License-Identifier: GPL-3.0-or-later
// The real player in this process: real browser, real media component, real files,
// against the loopback list server. A person's mouse clicks go to the page.
#include "tests/integration/player/PlayerDriver.h"
#include "controls/QxProgress.h"
#include "player/browser/modIE.h"
#include "player/app/ProcessSetup.h"
#include "controls/Slider.h"
#include "platform/linux/x11/X11WindowCloser.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

namespace {

const QString kWorld = QString::fromUtf8(qgetenv("VELMORIA_LIST_SERVER"));
const QString kAccessLog = QString::fromUtf8(qgetenv("VELMORIA_TEST_ACCESS_LOG"));

bool waitUntil(const std::function<bool()>& done, int ms) { return PlayerDriver::waitUntil(done, ms); }

using Player = PlayerDriver;

Player* player = nullptr;

int listRequests()
{
    QFile log(kAccessLog);
    if (!log.open(QIODevice::ReadOnly)) return -1;
    return log.readAll().count("GET /streams/streamlist11.htm");
}

int listeners(const QString& mount) { return PlayerDriver::listeners(kWorld, mount); }

bool logoView(frmMAIN& w) { return w.imgLogo->isVisible() && !w.lblStatus->isVisible(); }

class PlayerEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!player) player = new Player;
    }
    frmMAIN& w() { return player->window(); }
};

TEST_F(PlayerEndToEnd, StartsWithTheLogoAndLoadsTheChannelList)
{
    ASSERT_EQ(player->status, std::nullopt);
    EXPECT_TRUE(w().isVisible());
    EXPECT_EQ(w().windowTitle(), QStringLiteral("Velmoria - Rare KLX Player"));
    EXPECT_EQ(w().lblVersion->text(), QStringLiteral("Version 1.7.2 BETA"));
    // The logo view of a fresh start: the status line is there but empty.
    EXPECT_TRUE(w().imgLogo->isVisible());
    EXPECT_TRUE(w().lblStatus->text().isEmpty());
    // 500 ms after the load the list is asked for, and once loaded its links are counted.
    EXPECT_TRUE(waitUntil([] { return listRequests() >= 1; }, 15000));
    EXPECT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 15000))
        << w().vrChannelCount.toString().toStdString() << " " << w().webMenu->LocationURL().toStdString()
        << " links " << player->js(QStringLiteral("document.links.length")).toInt();
    EXPECT_TRUE(w().webMenu->LocationURL().endsWith(QStringLiteral("/streams/streamlist11.htm")));
}

TEST_F(PlayerEndToEnd, ClickingAStreamLinkPlaysItWithItsTitle)
{
    ASSERT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 15000));
    const int before = listeners(QStringLiteral("/streams/radio1.mp3"));
    ASSERT_TRUE(player->clickLink(QStringLiteral("Canada - Maple Classics")));
    ASSERT_TRUE(waitUntil([] { return player->media().playState() == 3; }, 15000)) << player->media().status().toStdString();
    EXPECT_TRUE(waitUntil([&] { return listeners(QStringLiteral("/streams/radio1.mp3")) == before + 1; }, 10000));
    EXPECT_FALSE(w().imgLogo->isVisible());
    EXPECT_TRUE(w().lblStatus->isVisible());
    EXPECT_EQ(w().lblInfo[0]->text(), QStringLiteral(" Country: Canada"));
    EXPECT_EQ(w().lblInfo[1]->text(), QStringLiteral(" Channel: Maple Classics"));
    EXPECT_FALSE(w().imgFlag->pixmap().isNull());
    // The cycle starts with the stream's own title two seconds after the start.
    EXPECT_TRUE(waitUntil([this] { return w().lblStatus->text() == QStringLiteral("Velmoria Test FM - Morning Tone"); }, 8000))
        << w().lblStatus->text().toStdString();
    // The page stays where it was: the stream link was not followed.
    EXPECT_TRUE(w().webMenu->LocationURL().endsWith(QStringLiteral("/streams/streamlist11.htm")));
}

// The slider and the mute button as a person uses them; what the player core plays with
// is read back from the core.
TEST_F(PlayerEndToEnd, TheVolumeSliderAndMuteButtonReachThePlayer)
{
    ASSERT_EQ(player->media().playState(), 3) << "the stream of the test before plays";
    const int start = w().sldVolume->Value();
    w().setFocus();
    w().sldVolume->setFocus();
    QTest::keyClick(w().sldVolume, Qt::Key_Left);
    const int lower = w().sldVolume->Value();
    ASSERT_LT(lower, start);
    EXPECT_EQ(player->media().volume(), lower);
    EXPECT_EQ(w().lblStatus->text(), QStringLiteral("Volume: %1%").arg(lower));

    QTest::mouseClick(w().cmdMute, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(player->media().mute());
    // A double click as the window system delivers it (press, release, press, double
    // click, release) toggles once, not twice.
    QTest::mouseClick(w().cmdMute, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(w().cmdMute, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(w().cmdMute, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(w().cmdMute, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(player->media().mute());
    QTest::mouseClick(w().cmdMute, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(player->media().mute());
    QTest::mouseClick(w().cmdMute, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(player->media().mute());

    QTest::keyClick(w().sldVolume, Qt::Key_Right);
    EXPECT_EQ(w().sldVolume->Value(), start);
    EXPECT_EQ(player->media().volume(), start);
    EXPECT_EQ(player->media().playState(), 3);
}

TEST_F(PlayerEndToEnd, ASecondStreamStopsTheFirst)
{
    ASSERT_TRUE(waitUntil([] { return player->media().playState() == 3; }, 15000));
    const int first = listeners(QStringLiteral("/streams/radio1.mp3"));
    ASSERT_GE(first, 1);
    ASSERT_TRUE(player->clickLink(QStringLiteral("Czech - Bohemia Beat")));
    EXPECT_TRUE(waitUntil([&] { return listeners(QStringLiteral("/streams/radio1.mp3")) == first - 1; }, 10000));
    EXPECT_TRUE(waitUntil([] { return listeners(QStringLiteral("/streams/radio2.ogg")) >= 1; }, 10000));
    EXPECT_TRUE(waitUntil([] { return player->media().playState() == 3; }, 15000));
    EXPECT_EQ(w().lblInfo[0]->text(), QStringLiteral(" Country: Czech"));
    EXPECT_EQ(w().itInfoStep, 0);
    EXPECT_TRUE(waitUntil([this] { return w().lblStatus->text() == QStringLiteral("Velmoria Test Lounge - Evening Chords"); }, 8000))
        << w().lblStatus->text().toStdString();
}

// A list server names countries outside the flag table too: their flags come from the
// machine's flag set (the link is added to the page as such a server writes it).
TEST_F(PlayerEndToEnd, AStationFromBrazilShowsBrazilsFlag)
{
    ASSERT_TRUE(player->js(QStringLiteral(
        "document.querySelector('ul').insertAdjacentHTML('afterbegin',"
        " '<li><a href=\"stream:radio2.ogg\">Brazil - Rio Waves</a></li>'); true")).toBool());
    ASSERT_TRUE(player->clickLink(QStringLiteral("Brazil - Rio Waves")));
    EXPECT_TRUE(waitUntil([] { return player->media().playState() == 3; }, 15000));
    EXPECT_TRUE(waitUntil([this] { return w().lblInfo[0]->text() == QStringLiteral(" Country: Brazil"); }, 5000))
        << w().lblInfo[0]->text().toStdString();
    EXPECT_EQ(w().lblInfo[1]->text(), QStringLiteral(" Channel: Rio Waves"));
    const QPixmap flag = w().imgFlag->pixmap();
    ASSERT_FALSE(flag.isNull());
    for (const QLabel* store : w().imgFlags) EXPECT_NE(store->pixmap().cacheKey(), flag.cacheKey());
    // The green field at the flag's upper left.
    const QColor field = flag.toImage().pixelColor(flag.width() * 3 / 24, flag.height() * 7 / 24);
    EXPECT_GT(field.green(), field.red() + 40) << field.name().toStdString();
    EXPECT_GT(field.green(), field.blue() + 40) << field.name().toStdString();
}

TEST_F(PlayerEndToEnd, TheStopButtonBringsTheLogoBack)
{
    ASSERT_TRUE(waitUntil([] { return player->media().playState() == 3; }, 15000));
    player->pressStop();
    EXPECT_TRUE(waitUntil([this] { return logoView(w()); }, 5000));
    EXPECT_EQ(player->media().playState(), 1);
    EXPECT_EQ(w().lblInfo[0]->text(), QStringLiteral("Country: Not selected"));
    EXPECT_EQ(w().lblInfo[1]->text(), QStringLiteral("Channel: Not selected"));
    EXPECT_TRUE(w().imgFlag->pixmap().isNull());
    EXPECT_TRUE(w().imgMbDonate->isVisible());
    EXPECT_FALSE(w().timInfo.isActive());
    EXPECT_EQ(w().sldProgress->Value(), 0);
    EXPECT_TRUE(waitUntil([] { return listeners(QStringLiteral("/streams/radio2.ogg")) == 0; }, 10000));
}

// The desktop closing the full-screen picture (its close box, Alt+F4 there) leaves full
// screen as Esc does: the picture back in its area, the check mark following the pointer,
// and a click on the picture going full screen again.
TEST_F(PlayerEndToEnd, ClosingTheFullScreenPictureFromTheDesktopLeavesFullScreen)
{
    ASSERT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 15000));
    // Whatever happens here, the tests after this one start from the logo view.
    struct StopAtEnd {
        ~StopAtEnd()
        {
            if (logoView(player->window())) return;
            player->pressStop();
            waitUntil([] { return logoView(player->window()); }, 5000);
        }
    } stopAtEnd;
    ASSERT_TRUE(player->clickLink(QStringLiteral("Velmoria - Test TV")));
    ASSERT_TRUE(waitUntil([] { return player->media().playState() == 3; }, 30000)) << player->media().status().toStdString();
    QWidget* area = player->media().widget();
    ASSERT_NE(area, nullptr);
    QPointer<QWidget> video = area->findChild<QWidget*>(QStringLiteral("video"));
    ASSERT_NE(video, nullptr);
    const QPoint at = area->mapTo(&w(), area->rect().center());
    const auto clickPicture = [&] {
        QTest::mouseMove(w().windowHandle(), at);
        QTest::mouseClick(w().windowHandle(), Qt::LeftButton, {}, at);
    };
    const auto inFullScreen = [&] { return video && video->isWindow() && video->windowHandle() && video->windowHandle()->isExposed(); };
    const auto inArea = [&] { return video && !video->isWindow() && video->isVisible() && !player->media().fullScreen(); };

    clickPicture();
    ASSERT_TRUE(waitUntil(inFullScreen, 5000));
    EXPECT_TRUE(w().mnuView[2]->isChecked());
    X11WindowCloser desktop;
    desktop.closeWindow(video->winId());
    ASSERT_TRUE(waitUntil(inArea, 5000)) << "the picture stayed in the closed window";
    QTest::mouseMove(w().windowHandle(), at + QPoint(6, 6));
    EXPECT_TRUE(waitUntil([this] { return !w().mnuView[2]->isChecked(); }, 3000));

    clickPicture();
    EXPECT_TRUE(waitUntil(inFullScreen, 5000)) << "a click on the picture did nothing";
    EXPECT_TRUE(w().mnuView[2]->isChecked());
    if (video) QTest::keyClick(video, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil(inArea, 5000));
    player->pressStop();
    EXPECT_TRUE(waitUntil([this] { return logoView(w()); }, 5000));
}

// The web engine's accessibility interfaces are built without type information, which
// the sanitizer's check of the dynamic type cannot read: the two walks over the whole
// tree go without that check.
#define VELMORIA_NO_TYPE_CHECK __attribute__((no_sanitize("vptr")))

// Every element of the window's accessibility tree, as a screen reader walks it.
VELMORIA_NO_TYPE_CHECK void walk(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& into)
{
    if (!node) return;
    into.push_back(node);
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), into);
}

VELMORIA_NO_TYPE_CHECK QAccessibleInterface* findIn(const std::vector<QAccessibleInterface*>& tree, QAccessible::Role role,
                                                     const QString& name)
{
    for (QAccessibleInterface* a : tree)
        if (a->role() == role && a->text(QAccessible::Name) == name && !a->state().invisible) return a;
    return nullptr;
}

TEST_F(PlayerEndToEnd, TheAccessibilityTreeNamesTheStripAndItsStopButtonStops)
{
    ASSERT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 15000));
    ASSERT_TRUE(player->clickLink(QStringLiteral("Canada - Maple Classics")));
    ASSERT_TRUE(waitUntil([] { return player->media().playState() == 3; }, 15000));
    ASSERT_TRUE(waitUntil([this] { return w().lblStatus->text() == QStringLiteral("Velmoria Test FM - Morning Tone"); }, 8000));

    std::vector<QAccessibleInterface*> tree;
    walk(QAccessible::queryAccessibleInterface(&w()), tree);
    QAccessibleInterface* stop = findIn(tree, QAccessible::Button, QStringLiteral("Stop"));
    ASSERT_NE(stop, nullptr);
    EXPECT_NE(findIn(tree, QAccessible::Button, QStringLiteral("Mute")), nullptr);
    QAccessibleInterface* volume = findIn(tree, QAccessible::Slider, QStringLiteral("Volume"));
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->valueInterface(), nullptr);
    EXPECT_EQ(volume->valueInterface()->currentValue().toInt(), w().sldVolume->Value());
    QAccessibleInterface* position = findIn(tree, QAccessible::ProgressBar, QStringLiteral("Position"));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->valueInterface()->currentValue().toInt(), w().sldProgress->Value());
    // The information lines speak what they show.
    EXPECT_NE(findIn(tree, QAccessible::StaticText, QStringLiteral("Velmoria Test FM - Morning Tone")), nullptr);
    EXPECT_NE(findIn(tree, QAccessible::StaticText, QStringLiteral(" Country: Canada")), nullptr);
    EXPECT_NE(findIn(tree, QAccessible::StaticText, QStringLiteral(" Channel: Maple Classics")), nullptr);

    ASSERT_NE(stop->actionInterface(), nullptr);
    stop->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([this] { return logoView(w()); }, 5000));
    EXPECT_EQ(player->media().playState(), 1);
    EXPECT_EQ(w().lblInfo[0]->text(), QStringLiteral("Country: Not selected"));
    EXPECT_TRUE(waitUntil([] { return listeners(QStringLiteral("/streams/radio1.mp3")) == 0; }, 10000));
}

TEST_F(PlayerEndToEnd, ReloadCommandAsksForTheListAgain)
{
    const int before = listRequests();
    // Forget the old count, so that only the reloaded page's own count satisfies the wait
    // (and the next test does not click into a page still loading).
    w().vrChannelCount = QVariant();
    ASSERT_TRUE(player->clickLink(QStringLiteral("Reload list")));
    EXPECT_TRUE(waitUntil([&] { return listRequests() == before + 1; }, 10000));
    EXPECT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 15000));
}

TEST_F(PlayerEndToEnd, UnknownCommandOnlyStopsThePlayer)
{
    ASSERT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 15000));
    ASSERT_TRUE(player->clickLink(QStringLiteral("Velmoria - Test FM")));
    ASSERT_TRUE(waitUntil([] { return player->media().playState() == 3; }, 15000));
    // Links the page does not have, added as a page could have them.
    player->js(QStringLiteral("document.body.insertAdjacentHTML('afterbegin',"
                              "'<a href=\"command:ReloadStreamList\">Odd case</a> <a href=\"command:bogus\">Bogus</a>')"));
    const int before = listRequests();
    ASSERT_TRUE(player->clickLink(QStringLiteral("Odd case")));
    EXPECT_TRUE(waitUntil([] { return player->media().playState() == 1; }, 5000));
    ASSERT_TRUE(player->clickLink(QStringLiteral("Bogus")));
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(listRequests(), before);
    EXPECT_TRUE(w().webMenu->LocationURL().endsWith(QStringLiteral("/streams/streamlist11.htm")));
}

// Run alone, with the list server pointed at a closed port.
TEST_F(PlayerEndToEnd, UnreachableListServerShowsTheErrorPage)
{
    if (!kWorld.endsWith(QStringLiteral(":1"))) GTEST_SKIP() << "needs VELMORIA_LIST_SERVER=127.0.0.1:1";
    EXPECT_TRUE(waitUntil([this] { return w().webMenu->LocationURL().endsWith(QStringLiteral(".rcc/error.htm")); }, 15000))
        << w().webMenu->LocationURL().toStdString();
    EXPECT_EQ(player->media().playState() == 3, false);
    // The error page stays; no loop of reloads.
    waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(w().webMenu->LocationURL().endsWith(QStringLiteral(".rcc/error.htm")));
    EXPECT_TRUE(w().isVisible());
}

// Run alone, from a copy of the program in a folder whose name holds "#", "%", "?" and a
// blank, with the list server pointed at a closed port.
TEST_F(PlayerEndToEnd, LibraryPagesShowFromAnOddFolder)
{
    if (!QCoreApplication::applicationDirPath().endsWith(QStringLiteral("/a #b%20c?d")))
        GTEST_SKIP() << "needs the program in a folder named 'a #b%20c?d'";
    const auto pageShown = [](QWebEnginePage* page, const QString& name, const QString& text) {
        return waitUntil([&] {
            if (!page->url().toString(QUrl::FullyEncoded).endsWith(QStringLiteral(".rcc/") + name)) return false;
            const QVariantList answer = player->js(QStringLiteral(
                "[document.body ? document.body.innerText : '',"
                " Array.from(document.images).every(i => i.complete && i.naturalWidth > 0)]")).toList();
            return answer.size() == 2 && answer[0].toString().contains(text) && answer[1].toBool();
        }, 15000);
    };
    QWebEnginePage* page = player->view()->page();
    EXPECT_TRUE(pageShown(page, QStringLiteral("error.htm"), QStringLiteral("The channel list could not be loaded")))
        << page->url().toString().toStdString();
    EXPECT_EQ(page->title(), QStringLiteral("Velmoria"));

    const QString empty = modIE::ResourcePage(player->services.platform().paths, QStringLiteral("empty.htm"));
    EXPECT_TRUE(empty.contains(QStringLiteral("/a #b%20c?d/velmoria.rcc/"))) << empty.toStdString();
    w().webMenu->Navigate(empty, modIE::kNavigateFlags);
    EXPECT_TRUE(pageShown(page, QStringLiteral("empty.htm"), QStringLiteral("Loading channel list")))
        << page->url().toString().toStdString();

    auto* donate = dynamic_cast<WebEngineBrowser*>(w().webDonate)->view()->page();
    EXPECT_TRUE(waitUntil([&] { return donate->url().toString().endsWith(QStringLiteral("velmoria.rcc/ecommerce.htm"))
                                       && donate->title() == QStringLiteral("Velmoria - Sponsor"); }, 15000))
        << donate->url().toString().toStdString() << " " << donate->title().toStdString();
}

}

int main(int argc, char** argv)
{
    const RenderPath::Early render = ProcessSetup::beforeApplication();
    QApplication app(argc, argv);
    ProcessSetup::beforeWindows(render);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    delete player;
    return result;
}
