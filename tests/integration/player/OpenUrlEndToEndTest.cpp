// SPDX-License-Identifier: GPL-3.0-or-later
// The Open URL dialog in the real player, opened from the main window and typed into,
// against a list server of its own whose channel may be cut.
#include "tests/integration/player/PlayerDriver.h"
#include "player/helpers/modPATH.h"
#include "platform/linux/core/TerminationSignal.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kWorld = QString::fromUtf8(qgetenv("VELMORIA_LIST_SERVER"));
const QString kAccessLog = QString::fromUtf8(qgetenv("VELMORIA_TEST_ACCESS_LOG"));
const QString kWorldState = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_STATE"));
const QString kWorldScript = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_SCRIPT"));

bool waitUntil(const std::function<bool()>& done, int ms) { return PlayerDriver::waitUntil(done, ms); }

QByteArray accessLog()
{
    QFile log(kAccessLog);
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

int listeners(const QString& mount) { return PlayerDriver::listeners(kWorld, mount); }

class OpenUrlEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!player) player = new PlayerDriver;
    }
    static void TearDownTestSuite()
    {
        delete player;
        player = nullptr;
    }
    static PlayerDriver* player;

    frmMAIN& w() { return player->window(); }
    QString appFile(const char* name) { return modPATH::UserFilePath(player->services.platform().paths, QString::fromLatin1(name)); }

    // Opens the dialog from the main window, types into the box that has the focus
    // and presses Enter, as a person does. Returns once the dialog has closed.
    void typeIntoDialog(const QString& text)
    {
        bool typed = false;
        // Types as soon as the dialog is up with the focus in it, not after a guess.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QWidget* focus = QApplication::focusWidget();
            if (typed || !dialog || !dialog->isVisible() || !focus || !dialog->isAncestorOf(focus)) return;
            typed = true;
            poll.stop();
            QTest::keyClicks(focus, text, Qt::NoModifier, 20);
            QTest::keyClick(focus, Qt::Key_Return);
        });
        poll.start();
        // Never hang the suite on a dialog that stayed open.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
        });
        guard.start(30000);
        w().ShowOpenUrlDialog();
        guard.stop();
        EXPECT_TRUE(typed) << "the dialog was not open with the focus in it";
    }
};

PlayerDriver* OpenUrlEndToEnd::player = nullptr;

TEST_F(OpenUrlEndToEnd, TypedAddressPlaysBetweenTheConnectingAndTheStoppedPicture)
{
    ASSERT_EQ(player->status, std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 20000));
    QFile::remove(appFile("Velmoria.his"));
    const qsizetype logBefore = accessLog().size();

    // Capitals as typed; only the lower-cased address names the mount.
    const QString typed = QStringLiteral("HTTP://") + kWorld + QStringLiteral("/Streams/Radio1.MP3");
    typeIntoDialog(typed);

    QFile history(appFile("Velmoria.his"));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_EQ(history.readAll(), typed.toUtf8() + "\r\n");
    EXPECT_FALSE(QFile::exists(appFile("custom.asx")));
    EXPECT_EQ(player->media().URL(), appFile("custom.asx"));

    // The connecting picture first, under its welcome title, in the player view, which
    // stays from here on.
    ASSERT_TRUE(waitUntil([this] { return !w().imgLogo->isVisible() && w().lblStatus->isVisible(); }, 5000));
    bool logoSeen = false;
    const auto watchView = [&] { logoSeen = logoSeen || w().imgLogo->isVisible(); };
    const QString welcome = QStringLiteral("Visit http://") + kWorld + QStringLiteral("/ for more informations...");
    EXPECT_TRUE(waitUntil([&] { watchView(); return w().lblStatus->text() == welcome; }, 8000))
        << w().lblStatus->text().toStdString();
    // Then the stream: the mount gets its listener, after the picture was fetched.
    ASSERT_TRUE(waitUntil([&] { watchView(); return listeners(QStringLiteral("/streams/radio1.mp3")) == 1; }, 20000));
    EXPECT_TRUE(accessLog().mid(logBefore).contains("GET /streams/connect.gif"));
    EXPECT_FALSE(accessLog().mid(logBefore).contains("GET /streams/test.jpg"));
    EXPECT_TRUE(waitUntil([&] { watchView(); return w().lblStatus->text() == QStringLiteral("Velmoria Test FM - Morning Tone"); }, 12000))
        << w().lblStatus->text().toStdString();
    EXPECT_EQ(player->media().playState(), 3);

    // The station's source dies: once the stream runs dry the stopped picture is asked for.
    ASSERT_EQ(QProcess::execute(QStringLiteral("bash"), {kWorldScript, QStringLiteral("cut"), kWorldState, QStringLiteral("radio1.mp3")}), 0);
    EXPECT_TRUE(waitUntil([&] { watchView(); return accessLog().mid(logBefore).contains("GET /streams/test.jpg"); }, 20000));
    const QByteArray log = accessLog().mid(logBefore);
    const qsizetype stream = log.indexOf("GET /streams/radio1.mp3");
    EXPECT_GE(stream, 0) << "the stream was asked for in lower case";
    EXPECT_GT(log.indexOf("GET /streams/test.jpg"), stream);
    EXPECT_LT(log.indexOf("GET /streams/connect.gif"), stream);
    const QString stopped = QStringLiteral("The stream has stopped or its not available at the moment");
    EXPECT_TRUE(waitUntil([&] { watchView(); return w().lblStatus->text() == stopped; }, 10000))
        << w().lblStatus->text().toStdString();
    EXPECT_EQ(player->media().playState(), 3);
    EXPECT_FALSE(logoSeen) << "the pictures and the stream never bring the logo back";
    player->pressStop();
    EXPECT_TRUE(waitUntil([this] { return w().imgLogo->isVisible(); }, 5000));
}

TEST_F(OpenUrlEndToEnd, AnAddressWithQuotesAndBracketsStillPlays)
{
    ASSERT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 20000));
    const QString typed = QStringLiteral("http://") + kWorld + QStringLiteral("/streams/radio2.ogg?a=\"b\"&c=<d>");
    typeIntoDialog(typed);
    ASSERT_TRUE(waitUntil([] { return listeners(QStringLiteral("/streams/radio2.ogg")) == 1; }, 20000))
        << player->media().status().toStdString();
    EXPECT_TRUE(waitUntil([this] { return player->media().getItemInfo(QStringLiteral("sourceURL")) == QStringLiteral("http://") + kWorld + QStringLiteral("/streams/radio2.ogg?a=\"b\"&c=<d>"); }, 10000))
        << player->media().getItemInfo(QStringLiteral("sourceURL")).toStdString();
    EXPECT_TRUE(waitUntil([this] { return w().lblStatus->text() == QStringLiteral("Velmoria Test Lounge - Evening Chords"); }, 15000))
        << w().lblStatus->text().toStdString();
    player->pressStop();
    EXPECT_TRUE(waitUntil([] { return listeners(QStringLiteral("/streams/radio2.ogg")) == 0; }, 10000));
}

// The session ending (SIGTERM, wired as the program wires it) while the dialog is open
// and holds an address just entered, which it refused: the closing sequence unloads the
// dialog, and the address is in the history afterwards.
TEST(OpenUrlClose, TheSessionEndingSavesTheAddressEnteredInTheOpenDialog)
{
    PlayerDriver player;
    ASSERT_FALSE(player.status.has_value());
    TerminationSignal termination;
    ASSERT_TRUE(termination.isWatching());
    QObject::connect(&termination, &TerminationSignal::requested, [&] { player.window().Close(CloseRequest::User); });
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.listShown(); }, 20000));
    const QString history = modPATH::UserFilePath(player.services.platform().paths, QStringLiteral("Velmoria.his"));
    QFile::remove(history);

    const QString typed = QStringLiteral("www.example.org/live-without-scheme");   // no http:// nor mms://
    bool held = false;
    QTimer::singleShot(500, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QWidget* focus = QApplication::focusWidget();
        if (!dialog || !focus || !dialog->isAncestorOf(focus)) return;
        QTest::keyClicks(focus, typed, Qt::NoModifier, 20);
        QTest::keyClick(focus, Qt::Key_Return);
        held = dialog->isVisible();   // refused with a beep: still open, the address in its list
        ::raise(SIGTERM);
    });
    // Should the closing sequence leave the dialog open, the test closes it itself.
    bool closedByTest = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            closedByTest = true;
            dialog->close();
        }
    });
    guard.start(20000);
    player.window().ShowOpenUrlDialog();
    guard.stop();

    ASSERT_TRUE(held) << "the dialog was not open with the focus in it, or it closed on Enter";
    EXPECT_FALSE(closedByTest) << "the closing sequence did not unload the dialog";
    EXPECT_FALSE(player.window().isVisible());
    QFile saved(history);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), typed.toUtf8() + "\r\n");
}

} // namespace
