// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the real player while a stream plays: the stream server must have lost its
// listener by the time the closing sequence clears the download cache, and the program
// asks to end.
#include "tests/integration/player/PlayerDriver.h"
#include "platform/IUrlCache.h"
#include "platform/linux/core/TerminationSignal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

const QString kWorld = QString::fromUtf8(qgetenv("VELMORIA_LIST_SERVER"));
const QString kMount = QStringLiteral("/streams/radio1.mp3");

// Asked while the closing sequence runs, so without an event loop.
int listenersNow() { return PlayerDriver::listeners(kWorld, kMount); }

// This process's open connections to the server, by their local address: the server
// counts a listener gone only when it next writes, so the client's side is what shows
// the order.
QSet<QString> connectionsToServer()
{
    QSet<QString> ours;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
        const QString target = fd.symLinkTarget().isEmpty() ? QFile::symLinkTarget(fd.filePath()) : fd.symLinkTarget();
        if (target.contains(QLatin1String("socket:["))) ours << target.section(u'[', 1).chopped(1);
    }
    const QString port = QStringLiteral("%1").arg(kWorld.section(u':', -1).toUInt(), 4, 16, QLatin1Char('0')).toUpper();
    QSet<QString> open;
    for (const char* name : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile table(QString::fromLatin1(name));
        if (!table.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            // sl local remote state ... inode
            if (f.size() < 10 || f[3] != "01" || !f[2].endsWith(":" + port.toLatin1())) continue;
            if (ours.contains(QString::fromLatin1(f[9]))) open << QString::fromLatin1(f[1]);
        }
    }
    return open;
}

// The real cache, noting which connections to the server were still open when the
// closing sequence removed its first entry.
class ListenerAtCleanUp : public IUrlCache {
public:
    explicit ListenerAtCleanUp(IUrlCache& real) : m_real(real) {}
    bool armed = false;
    std::optional<QSet<QString>> open;

    bool deleteEntry(const QString& address) override
    {
        if (armed && !open) open = connectionsToServer();
        return m_real.deleteEntry(address);
    }
    void downloadToFile(const QString& address, const QString& path, qint64 maxBytes,
                        std::function<void(bool)> done) override
    {
        m_real.downloadToFile(address, path, maxBytes, std::move(done));
    }

private:
    IUrlCache& m_real;
};

std::optional<ListenerAtCleanUp> cache;
std::optional<PlayerPlatform> platform;

PlayerPlatform& withCheckingCache(PlayerPlatform& real)
{
    cache.emplace(real.urlCache);
    platform.emplace(PlayerPlatform{real.registry, real.paths, real.shell, real.versions, real.instance, real.box,
                                    real.resources, real.media, real.browsers, *cache, real.firewall, real.files,
                                    real.history, real.tray, real.proxy, real.countries});
    return *platform;
}

// The session ending (SIGTERM) while a stream plays, wired as the program wires it.
TEST(CloseWhilePlaying, TheServerLosesTheListenerBeforeTheCacheIsCleared)
{
    PlayerDriver player(withCheckingCache);
    ASSERT_FALSE(player.status.has_value());
    TerminationSignal termination;
    ASSERT_TRUE(termination.isWatching());
    QObject::connect(&termination, &TerminationSignal::requested, [&] { player.window().Close(CloseRequest::User); });

    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.listShown(); }, 20000));
    const int before = listenersNow();
    const QSet<QString> idle = connectionsToServer();
    ASSERT_TRUE(player.clickLink(QStringLiteral("Canada - Maple Classics")));
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.media().playState() == 3; }, 15000));
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return listenersNow() == before + 1; }, 10000));
    // The browser keeps connections of its own in this process; the stream's is the one
    // that appeared with the click and is gone once the server has let go of the listener.
    const QSet<QString> opened = connectionsToServer() - idle;

    cache->armed = true;
    ::raise(SIGTERM);
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return cache->open.has_value(); }, 10000))
        << "the closing sequence cleared no cache entry";
    EXPECT_FALSE(player.window().isVisible());
    frmMAIN& w = player.window();
    EXPECT_FALSE(w.timInfo.isActive() || w.timDuration.isActive() || w.timList.isActive() || w.timProxy.isActive());
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return listenersNow() == before; }, 10000)) << "the server kept the listener";
    const QSet<QString> stream = opened - connectionsToServer();
    ASSERT_FALSE(stream.isEmpty()) << "the stream's connection is not to be seen";
    EXPECT_TRUE(QSet<QString>(*cache->open).intersect(stream).isEmpty())
        << "the stream was still connected when the cache was cleared";
}

}  // namespace
