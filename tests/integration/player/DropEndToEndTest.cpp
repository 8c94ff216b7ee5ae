// SPDX-License-Identifier: GPL-3.0-or-later
// A station dropping while the player plays it, after the pointer crossed other stream
// links of the list, in the real player against a list server whose channel may be cut.
#include "tests/integration/player/PlayerDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString kWorld = QString::fromUtf8(qgetenv("VELMORIA_LIST_SERVER"));
const QString kWorldState = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_STATE"));
const QString kWorldScript = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_SCRIPT"));
const QString kMount = QStringLiteral("/streams/radio1.mp3");

bool waitUntil(const std::function<bool()>& done, int ms) { return PlayerDriver::waitUntil(done, ms); }

// TCP sockets of this process that wait for connections: a local port any process could use.
int listeningSockets()
{
    QSet<QByteArray> ours;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[256] = {};
        const QByteArray path = QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd);
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        const QByteArray t(target, n > 0 ? n : 0);
        if (t.startsWith("socket:["))
            ours.insert(t.mid(8).chopped(1));
    }
    int listening = 0;
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine();   // the heading
        while (!f.atEnd()) {
            const QList<QByteArray> fields = f.readLine().simplified().split(' ');
            if (fields.size() > 9 && fields[3] == "0A" && ours.contains(fields[9]))
                ++listening;
        }
    }
    return listening;
}

bool world(const QString& verb)
{
    return QProcess::execute(QStringLiteral("bash"), {kWorldScript, verb, kWorldState, QStringLiteral("radio1.mp3")}) == 0;
}

class DropEndToEnd : public ::testing::Test {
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
    frmMAIN& w() { return player->window(); }
    static PlayerDriver* player;
};
PlayerDriver* DropEndToEnd::player = nullptr;

// The pointer crosses two other stream links, then the station's source goes for two
// seconds: the player comes back to the station and stays there.
TEST_F(DropEndToEnd, AStationThatDropsAfterThePointerCrossedTheListComesBackAndStays)
{
    ASSERT_TRUE(world(QStringLiteral("resume")));   // another test of this world may have cut it
    // Under the sanitizer build on a busy machine the first list load can take long.
    ASSERT_TRUE(waitUntil([this] { return w().vrChannelCount.toInt() > 3; }, 45000))
        << w().vrChannelCount.toString().toStdString() << " " << w().webMenu->LocationURL().toStdString()
        << " links " << player->js(QStringLiteral("document.links.length")).toInt();
    ASSERT_TRUE(player->clickLink(QStringLiteral("Canada - Maple Classics")));
    ASSERT_TRUE(waitUntil([&] { return player->media().playState() == 3; }, 15000))
        << player->media().status().toStdString();
    QTest::qWait(3000);
    EXPECT_EQ(listeningSockets(), 0) << "the player listens on a port";
    for (const QString& link : {QStringLiteral("Czech - Bohemia Beat"), QStringLiteral("Greece - Aegean Light")}) {
        const auto at = player->linkCentre(link);
        ASSERT_TRUE(at) << link.toStdString();
        player->hover(*at);
        QTest::qWait(600);
    }
    player->hover(QPoint(2, 2));

    ASSERT_TRUE(world(QStringLiteral("cut")));
    QTest::qWait(2000);
    ASSERT_TRUE(world(QStringLiteral("resume")));
    ASSERT_TRUE(waitUntil([&] { return PlayerDriver::listeners(kWorld, kMount) == 1; }, 15000))
        << player->media().status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return player->media().playState() == 3 && player->media().status() == "Playing"; }, 15000))
        << player->media().status().toStdString();

    // And stays: never the stopped view, for longer than any try of a reconnect.
    QElapsedTimer held;
    held.start();
    bool stayed = true;
    while (held.elapsed() < 15000 && stayed) {
        stayed = !w().imgLogo->isVisible() && player->media().playState() != 1;
        QTest::qWait(100);
    }
    EXPECT_TRUE(stayed) << "after " << held.elapsed() << " ms: " << player->media().status().toStdString();
    EXPECT_EQ(PlayerDriver::listeners(kWorld, kMount), 1);
    EXPECT_EQ(w().lblInfo[1]->text(), QStringLiteral(" Channel: Maple Classics"));
}

} // namespace
