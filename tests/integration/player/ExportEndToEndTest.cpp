// SPDX-License-Identifier: GPL-3.0-or-later
// The real player on the list server's static export, served by a stock nginx: the
// exported list shows, and a click on a demo channel plays it from the test world.
#include "tests/integration/player/PlayerDriver.h"
#include "listserver/server/tests/NginxSite.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ExportEndToEnd, TheExportServedByNginxShowsAndAClickPlays)
{
    const QString world = qEnvironmentVariable("VELMORIA_TEST_EXPORT_WORLD");
    const QString program = qEnvironmentVariable("VELMORIA_TEST_LISTSERVER");
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    QProcess exporter;
    exporter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    exporter.start(program, {QStringLiteral("export"), QStringLiteral("--db"), dir.filePath(QStringLiteral("c.sqlite")),
                             QStringLiteral("--demo-world"), world, site});
    ASSERT_TRUE(exporter.waitForFinished(30000));
    ASSERT_EQ(exporter.exitCode(), 0);
    NginxSite nginx(site);
    QString why;
    ASSERT_TRUE(nginx.start(&why)) << why.toStdString();
    // The player's list server and site are the static one.
    qputenv("VELMORIA_LIST_SERVER", nginx.address().toUtf8());
    qputenv("VELMORIA_SITE", nginx.address().toUtf8());

    PlayerDriver player;
    ASSERT_EQ(player.status, std::nullopt);
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.listShown(); }, 60000))
        << player.window().webMenu->LocationURL().toStdString();
    EXPECT_EQ(player.window().webMenu->LocationURL(), QStringLiteral("http://%1/streams/streamlist11.htm").arg(nginx.address()));
    const int before = PlayerDriver::listeners(world, QStringLiteral("/streams/radio1.mp3"));
    ASSERT_GE(before, 0) << "the test world does not answer";
    ASSERT_TRUE(player.clickLink(QStringLiteral("Velmoria - Test FM")));
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.media().playState() == 3; }, 20000)) << player.media().status().toStdString();
    EXPECT_TRUE(PlayerDriver::waitUntil([&] { return PlayerDriver::listeners(world, QStringLiteral("/streams/radio1.mp3")) == before + 1; }, 10000));
    EXPECT_EQ(player.window().lblInfo[0]->text(), QStringLiteral(" Country: Velmoria"));
    EXPECT_EQ(player.window().lblInfo[1]->text(), QStringLiteral(" Channel: Test FM"));
    // The player asked the static site for the channel's entry (all of it or a range),
    // which led it to the world.
    QFile log(nginx.accessLog());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray requests = log.readAll();
    EXPECT_TRUE(requests.contains("\"GET /streams/radio1.mp3 HTTP/1.1\" 20")) << requests.toStdString();
    player.pressStop();
    PlayerDriver::waitUntil([&] { return player.media().playState() == 1; }, 5000);
}

} // namespace
