// Tweak 0 against the download cache and the loopback list server: what the cache holds
// is served without the network until the tweak removes it; the next check then asks the
// server again, which its access log shows.
#include "platform/linux/net/DiskUrlCache.h"
#include "common/Endpoints.h"
#include "platform/doubles/FakeFileSystem.h"
#include "platform/doubles/FakeFileVersionReader.h"
#include "platform/doubles/FakeFirewallPolicy.h"
#include "platform/doubles/FakeMediaPlayer.h"
#include "platform/doubles/FakeMessageBox.h"
#include "platform/doubles/FakeRegistry.h"
#include "platform/doubles/FakeResources.h"
#include "platform/doubles/FakeShell.h"
#include "platform/doubles/FakeSingleInstance.h"
#include "platform/doubles/FakeSystemPaths.h"
#include "platform/doubles/FakeUrlHistory.h"
#include "platform/IWebBrowser.h"
#include "player/core/PlayerPlatform.h"
#include "player/shell/modMAIN.h"

#include <QCoreApplication>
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

class NoMedia : public IMediaPlayerFactory {
public:
    IMediaPlayer* create(QWidget*) override { return nullptr; }
    QString versionInfo() override { return QStringLiteral("0"); }
};
class NoBrowsers : public IWebBrowserFactory {
public:
    IWebBrowser* create(QWidget*) override { return nullptr; }
};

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

class TweakCacheTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder = dir.path() + "/Temporary Internet Files/Downloads";
    // The download side: its own cache object over the same folder, as a download would.
    QNetworkAccessManager net;
    DiskUrlCache urlCache{folder};

    FakeRegistry registry;
    FakeSystemPaths paths;
    FakeShell shell;
    FakeFileVersionReader versions;
    FakeSingleInstance instance;
    FakeMessageBox box;
    FakeResources resources;
    NoMedia media;
    NoBrowsers browsers;
    FakeFirewallPolicy firewall;
    FakeFileSystem files;
    FakeUrlHistory history;
    PlayerPlatform platform{registry, paths, shell, versions, instance, box, resources, media, browsers, urlCache,
                            firewall, files, history};

    TweakCacheTest()
    {
        auto* cache = new QNetworkDiskCache(&net);
        cache->setCacheDirectory(folder);
        net.setCache(cache);
    }

    // Fetches the address the way the update check does: the cached copy when there is one.
    // Returns whether the answer came from the cache; nullopt when it failed.
    std::optional<bool> fetch(const QString& url)
    {
        QNetworkRequest request{QUrl(url)};
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        QNetworkReply* reply = net.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        std::optional<bool> out;
        if (reply->isFinished() && reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty())
            out = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
        reply->deleteLater();
        return out;
    }
};

TEST_F(TweakCacheTest, TweakZeroSendsTheNextCheckToTheNetwork)
{
    ASSERT_GE(served("/"), 0) << "no access log of the list server";
    FakeMediaPlayer player;
    player.version = QStringLiteral("12.0.2.0");
    for (const char* p : {"/streams/streamlist11.htm", "/velmoria.upd"}) {
        const QString path = QString::fromLatin1(p);
        const QString url = "http://" + Endpoints::listServer() + path;
        const int start = served(path);

        ASSERT_EQ(fetch(url), std::optional<bool>(false)) << p;
        const int afterFirst = servedAfterWait(path, start + 1);
        EXPECT_EQ(afterFirst, start + 1) << p;

        // Cached: the server is not asked again.
        EXPECT_EQ(fetch(url), std::optional<bool>(true)) << p;
        QThread::msleep(300);
        EXPECT_EQ(served(path), afterFirst) << p;

        modMAIN::RunTweak(platform, &player, 0, vbFalse);

        EXPECT_EQ(fetch(url), std::optional<bool>(false)) << p;
        EXPECT_EQ(servedAfterWait(path, afterFirst + 1), afterFirst + 1) << p;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
