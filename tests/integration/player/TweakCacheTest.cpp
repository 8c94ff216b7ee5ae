// SPDX-License-Identifier: GPL-3.0-or-later
// Tweak 0 against the download cache and the loopback list server: what the cache holds
// is served without the network until the tweak removes it; the next check then asks the
// server again, which its access log shows. The loopback server marks its answers
// "no-store", so the cache is given its entries by the test, as a server that allows
// caching would have left them.
#include "platform/linux/net/DiskUrlCache.h"
#include "common/Endpoints.h"
#include "platform/doubles/PlatformDoubles.h"
#include "platform/doubles/FakeFileSystem.h"
#include "platform/doubles/FakeFileVersionReader.h"
#include "platform/doubles/FakeFirewallPolicy.h"
#include "platform/doubles/FakeMediaPlayer.h"
#include "platform/doubles/FakeMessageBox.h"
#include "platform/doubles/FakeNetworkProxy.h"
#include "platform/doubles/FakeRegistry.h"
#include "platform/doubles/FakeResources.h"
#include "platform/doubles/FakeShell.h"
#include "platform/doubles/FakeSingleInstance.h"
#include "platform/doubles/FakeSystemPaths.h"
#include "platform/doubles/FakeTrayIcon.h"
#include "platform/doubles/FakeUrlHistory.h"
#include "platform/IWebBrowser.h"
#include "player/core/PlayerPlatform.h"
#include "player/shell/modMAIN.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {


// Requests for a path that the list server has logged so far.
int served(const QString& path)
{
    QFile log(qEnvironmentVariable("VELMORIA_TEST_ACCESS_LOG"));
    if (!log.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(log.readAll().count(("\"GET " + path + " HTTP").toUtf8()));
}

// Waits a little for the server's log to reach a count.
int servedAfterWait(const QString& path, int atLeast)
{
    QElapsedTimer t;
    t.start();
    int n = served(path);
    while (n < atLeast && t.elapsed() < 5000) {
        QThread::msleep(50);
        n = served(path);
    }
    return n;
}

class TweakCacheTest : public ::testing::Test, protected PlatformDoubles {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + "/Temporary Internet Files/Downloads";
    // The download side: its own cache object over the same folder, as a download would.
    QNetworkAccessManager net;
    DiskUrlCache urlCache{folder};

    FakeRegistry registry;
    NoMedia media;
    NoBrowsers browsers;
    FakeFileSystem files;
    PlayerPlatform platform = with(registry, media, browsers, urlCache, files);

    QNetworkDiskCache* cache = new QNetworkDiskCache(&net);

    TweakCacheTest()
    {
        cache->setCacheDirectory(folder);
        net.setCache(cache);
    }

    // An entry as a download of yesterday left it, good for another day.
    void seed(const QString& url)
    {
        QNetworkCacheMetaData md;
        md.setUrl(QUrl(url));
        md.setSaveToDisk(true);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        md.setLastModified(now.addDays(-1));
        md.setExpirationDate(now.addDays(1));
        md.setRawHeaders({{"Content-Type", "text/plain"}, {"Cache-Control", "max-age=86400"}});
        md.setAttributes({{QNetworkRequest::HttpStatusCodeAttribute, 200}});
        QIODevice* device = cache->prepare(md);
        ASSERT_NE(device, nullptr);
        device->write(kCachedCopy);
        cache->insert(device);
    }
    static constexpr const char* kCachedCopy = "cached copy";

    // Returns once the server has logged every request made before it: a request past
    // the cache that the server logs after them.
    bool serverCaughtUp()
    {
        // A path of its own (the server logs no query): a "not found" that is logged.
        const QString marker =
            QStringLiteral("/caught-up-%1-%2.txt").arg(QCoreApplication::applicationPid()).arg(++m_markers);
        QNetworkRequest request{QUrl("http://" + Endpoints::listServer() + marker)};
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        QNetworkReply* reply = net.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return servedAfterWait(marker, 1) == 1;
    }
    int m_markers = 0;

    // Fetches the address the way the update check does: the cached copy when there is one.
    // Returns the body; empty when it failed.
    QByteArray fetch(const QString& url)
    {
        QNetworkRequest request{QUrl(url)};
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        QNetworkReply* reply = net.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        QByteArray body;
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError) body = reply->readAll();
        reply->deleteLater();
        return body;
    }
};

TEST_F(TweakCacheTest, TweakZeroSendsTheNextCheckToTheNetwork)
{
    ASSERT_GE(served("/"), 0) << "no access log of the list server";
    FakeMediaPlayer player;
    player.version = QStringLiteral("12.0.2.0");
    const QString server = "http://" + Endpoints::listServer();
    const QStringList cleared{"/streams/streamlist11.htm", "/velmoria.upd"};
    const QString kept = "/faq.htm";   // not one of the tweak's addresses
    QList<int> before;
    for (const QString& path : cleared + QStringList{kept}) {
        seed(server + path);
        before << served(path);
    }

    // Cached: the server is not asked.
    for (const QString& path : cleared + QStringList{kept}) EXPECT_EQ(fetch(server + path), kCachedCopy) << path.toStdString();
    ASSERT_TRUE(serverCaughtUp());
    for (qsizetype i = 0; i < before.size(); ++i) EXPECT_EQ(served((cleared + QStringList{kept})[i]), before[i]);

    modMAIN::RunTweak(platform, &player, 0, vbFalse);

    // The list page and the update file come from the server again; the rest stays cached.
    for (qsizetype i = 0; i < cleared.size(); ++i) {
        const QByteArray body = fetch(server + cleared[i]);
        EXPECT_FALSE(body.isEmpty()) << cleared[i].toStdString();
        EXPECT_NE(body, kCachedCopy) << cleared[i].toStdString();
        EXPECT_EQ(servedAfterWait(cleared[i], before[i] + 1), before[i] + 1) << cleared[i].toStdString();
    }
    EXPECT_EQ(fetch(server + kept), kCachedCopy);
    ASSERT_TRUE(serverCaughtUp());
    EXPECT_EQ(served(kept), before.last());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
