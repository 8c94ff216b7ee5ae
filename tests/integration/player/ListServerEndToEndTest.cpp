// SPDX-License-Identifier: GPL-3.0-or-later
// The real player as a fresh user finds it: the list server started by its socket (as
// the user's systemd starts it on the first request), the demo channels listed, a search,
// a click that plays, recently played, and a favourite that heads the list after the
// server starts again.
#include "tests/integration/player/PlayerDriver.h"

#include <QLabel>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kWorld = qEnvironmentVariable("VELMORIA_TEST_EXPORT_WORLD");

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// velmoria-listserver behind systemd-socket-activate: nothing of it runs before the first
// request comes to the socket.
class SocketStartedServer {
public:
    SocketStartedServer(QString db, quint16 port) : m_db(std::move(db)), m_port(port) {}
    ~SocketStartedServer() { stop(); }
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral("systemd-socket-activate"),
                        {QStringLiteral("-l"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                         qEnvironmentVariable("VELMORIA_TEST_LISTSERVER"), QStringLiteral("serve"), QStringLiteral("--db"), m_db,
                         QStringLiteral("--demo-world"), kWorld, QStringLiteral("--offline"), QStringLiteral("--no-health-check")});
        if (!m_process.waitForStarted(5000)) return false;
        // The socket is there once the activator listens.
        return PlayerDriver::waitUntil([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            const bool up = probe.waitForConnected(200);
            probe.abort();
            return up;
        }, 5000);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    QString m_db;
    quint16 m_port;
    QProcess m_process;
};

QStringList linkTexts(PlayerDriver& player)
{
    return player.js(QStringLiteral("Array.from(document.links).filter(a => a.href.startsWith('stream:'))"
                                    ".map(a => a.innerText)"))
        .toStringList();
}

// The shown document is marked first, so that a page already at this address is not taken
// for the new one before the engine has replaced it.
bool showPage(PlayerDriver& player, const QString& address)
{
    player.js(QStringLiteral("window.velmoriaOldPage = true"));
    player.window().webMenu->Navigate(address, 0);
    return PlayerDriver::waitUntil([&] {
        return player.window().webMenu->LocationURL() == address
               && player.js(QStringLiteral("document.readyState === 'complete' && !window.velmoriaOldPage")).toBool();
    }, 15000);
}

TEST(ListServerEndToEnd, AFreshUserSearchesPlaysAndKeepsAFavourite)
{
    QTemporaryDir dir;
    SocketStartedServer server(dir.filePath(QStringLiteral("catalogue.sqlite")), freePort());
    ASSERT_TRUE(server.start());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("catalogue.sqlite")))) << "the server ran before a request";
    qputenv("VELMORIA_LIST_SERVER", server.address().toUtf8());
    qputenv("VELMORIA_SITE", server.address().toUtf8());
    const QString base = QStringLiteral("http://") + server.address();

    PlayerDriver player;
    ASSERT_EQ(player.status, std::nullopt);
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.listShown(); }, 60000))
        << player.window().webMenu->LocationURL().toStdString();
    const QStringList start = linkTexts(player);
    for (const char* channel : {"Velmoria - Test FM", "Velmoria - Test Lounge", "Velmoria - Test TV"})
        EXPECT_TRUE(start.contains(QString::fromLatin1(channel))) << channel;

    // A search finds the channel, and a click there plays it.
    ASSERT_TRUE(showPage(player, base + QStringLiteral("/search?q=lounge")));
    EXPECT_EQ(linkTexts(player), QStringList{QStringLiteral("Velmoria - Test Lounge")});
    const int before = PlayerDriver::listeners(kWorld, QStringLiteral("/streams/radio2.ogg"));
    ASSERT_GE(before, 0) << "the test world does not answer";
    ASSERT_TRUE(player.clickLink(QStringLiteral("Velmoria - Test Lounge")));
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.media().playState() == 3; }, 20000))
        << player.media().status().toStdString();
    EXPECT_TRUE(PlayerDriver::waitUntil([&] { return PlayerDriver::listeners(kWorld, QStringLiteral("/streams/radio2.ogg")) == before + 1; }, 10000));
    EXPECT_EQ(player.window().lblInfo[1]->text(), QStringLiteral(" Channel: Test Lounge"));

    // Recently played holds it; its star makes it a favourite.
    ASSERT_TRUE(showPage(player, base + QStringLiteral("/recent")));
    EXPECT_EQ(linkTexts(player).value(0), QStringLiteral("Velmoria - Test Lounge"));
    ASSERT_TRUE(showPage(player, base + QStringLiteral("/streams/streamlist11.htm")));
    player.js(QStringLiteral("document.querySelector('a[href=\"/favourite/radio2.ogg\"]').click()"));
    ASSERT_TRUE(PlayerDriver::waitUntil([&] {
        return player.js(QStringLiteral("!!document.querySelector('a[href=\"/unfavourite/radio2.ogg\"]')")).toBool();
    }, 15000));

    // The server starts again on the next request: the favourite heads the list.
    player.pressStop();
    server.stop();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(showPage(player, base + QStringLiteral("/streams/streamlist11.htm")));
    EXPECT_EQ(linkTexts(player).value(0), QStringLiteral("Velmoria - Test Lounge"));
}

} // namespace
