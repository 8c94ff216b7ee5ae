// SPDX-License-Identifier: GPL-3.0-or-later
// The update check through the real download layer and its disk cache, against the
// update file the loopback list server publishes.
#include "player/core/AppGlobals.h"
#include "platform/linux/net/ApplicationProxy.h"
#include "platform/linux/net/DiskUrlCache.h"
#include "platform/doubles/PlatformDoubles.h"
#include "platform/doubles/FakeFileSystem.h"
#include "platform/doubles/FakeFileVersionReader.h"
#include "platform/doubles/FakeFirewallPolicy.h"
#include "platform/doubles/FakeMessageBox.h"
#include "platform/doubles/FakeNetworkProxy.h"
#include "platform/doubles/FakeRegistry.h"
#include "platform/doubles/FakeResources.h"
#include "platform/doubles/FakeShell.h"
#include "platform/doubles/FakeSingleInstance.h"
#include "platform/doubles/FakeSystemPaths.h"
#include "platform/doubles/FakeTrayIcon.h"
#include "platform/doubles/FakeUrlHistory.h"
#include "platform/IMediaPlayer.h"
#include "platform/IWebBrowser.h"
#include "player/core/PlayerPlatform.h"
#include "controls/WrapLabel.h"
#include "player/update/modUPDATE.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include <sys/mount.h>

namespace {

const QString kWorldState = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_STATE"));
const QString kListServerScript = QString::fromUtf8(qgetenv("VELMORIA_TEST_LISTSERVER"));
const QString kNotice = QStringLiteral("New version of Velmoria is now available for download.\r\nClick here to download version ");


bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Publishes a text as the list server's update file (the script adds CR LF).
void publish(const QString& text)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {kListServerScript, QStringLiteral("upd"), kWorldState, text});
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Notes each time it is painted in a list of events.
class PaintCounter : public QWidget {
public:
    QStringList* events = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (events) events->append(QStringLiteral("paint"));
        QPainter(this).fillRect(rect(), events && events->size() % 2 ? Qt::black : Qt::white);
    }
};

class UpdateCheck : public ::testing::Test, protected PlatformDoubles {
protected:
    UpdateCheck() { paths.exePath = folder.path() + QStringLiteral("/velmoria"); }
    ~UpdateCheck() override { publish(QStringLiteral("1.7.2")); }   // the world's own file again

    // One check; true when it ended.
    bool check(int ms = 15000)
    {
        bool ended = false;
        modUPDATE::CheckForUpdate(platform, globals, &lblDown, [&] { ended = true; });
        return waitUntil([&] { return ended; }, ms);
    }
    QString local() const { return folder.path() + QStringLiteral("/velmoria.upd"); }

    QTemporaryDir folder;
    QTemporaryDir cacheFolder;
    FakeRegistry registry;
    NoMedia media;
    NoBrowsers browsers;
    DiskUrlCache urlCache{cacheFolder.path(), 3000};
    FakeFileSystem files;
    PlayerPlatform platform = with(registry, media, browsers, urlCache, files);
    AppGlobals globals;
    WrapLabel lblDown;
};

struct Published {
    const char* name;
    const char* text;     // written with CR LF after it
    bool shown;
    const char* version;
};

TEST_F(UpdateCheck, PublishedFilesDecideTheNotice)
{
    ASSERT_FALSE(kWorldState.isEmpty());
    lblDown.setTextFormat(Qt::PlainText);
    const Published cases[] = {
        {"newer", "1.7.3", true, "1.7.3"},
        {"equal", "1.7.2", false, ""},
        {"older", "1.7.1", false, ""},
        {"compared as text", "1.7.10", false, ""},
        {"five bytes with CR LF", "1.8", true, "1.8"},
        {"last item of a line", "1.7.3,2.0.0", true, "2.0.0"},
        {"second of two lines", "1.7.1\r\n1.7.4", true, "1.7.4"},
        {"markup stays text", "<b>9</b>", true, "<b>9</b>"},
    };
    for (const Published& c : cases) {
        publish(QString::fromUtf8(c.text));
        lblDown.setText(QStringLiteral("before"));
        lblDown.setVisible(true);
        ASSERT_TRUE(check()) << c.name;
        EXPECT_EQ(lblDown.isVisibleTo(nullptr), c.shown) << c.name;
        if (c.shown) {
            EXPECT_EQ(lblDown.text(), kNotice + QString::fromUtf8(c.version)) << c.name;
        }
        EXPECT_FALSE(QFile::exists(local())) << c.name << ": the local copy is deleted after reading";
    }
}

// A link planted at the local copy's name is replaced by the copy, never written
// through: what it points to stays as it was, or stays missing.
TEST_F(UpdateCheck, ALinkAtTheLocalCopyIsReplacedNotFollowed)
{
    QTemporaryDir elsewhere;
    const QString existing = elsewhere.path() + QStringLiteral("/existing.desktop");
    const QString missing = elsewhere.path() + QStringLiteral("/autostart.desktop");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    publish(QStringLiteral("1.7.3"));
    for (const QString& target : {existing, missing}) {
        QFile::remove(local());
        ASSERT_TRUE(QFile::link(target, local()));
        lblDown.setVisible(false);
        ASSERT_TRUE(check()) << target.toStdString();
        EXPECT_EQ(lblDown.text(), kNotice + QStringLiteral("1.7.3"));
        EXPECT_FALSE(QFileInfo(local()).isSymLink()) << "the copy was read and deleted, the link with it";
    }
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(missing));
    // A copy too short to read stays: as a file of its own where the link was.
    publish(QStringLiteral("19"));
    ASSERT_TRUE(QFile::link(missing, local()));
    ASSERT_TRUE(check());
    EXPECT_FALSE(QFileInfo(local()).isSymLink());
    EXPECT_TRUE(QFileInfo(local()).isFile());
    EXPECT_FALSE(QFile::exists(missing));
}

// A server that sends far more than an update file: the download is given up as it
// grows, as a failed one, and nothing of it stays.
TEST_F(UpdateCheck, ABodyOfMoreThanAFewKilobytesIsRefused)
{
    const QByteArray body = QByteArray(" \r\n").repeated(300000) + "1.7.3\r\n";
    QTcpServer flood;
    ASSERT_TRUE(flood.listen(QHostAddress::LocalHost));
    bool withLength = true;
    QObject::connect(&flood, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = flood.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &body, withLength] {
                if (!s->readAll().contains("\r\n\r\n")) return;
                // With its length announced, and without: the body then ends with the connection.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n");
                if (withLength) s->write("Content-Length: " + QByteArray::number(body.size()) + "\r\n");
                s->write("\r\n");
                s->write(body);
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    const QByteArray saved = qgetenv("VELMORIA_LIST_SERVER");
    qputenv("VELMORIA_LIST_SERVER", "127.0.0.1:" + QByteArray::number(flood.serverPort()));
    for (const bool length : {true, false}) {
        withLength = length;
        lblDown.setText(kNotice + QStringLiteral("1.7.3"));
        lblDown.setVisible(true);
        QElapsedTimer took;
        took.start();
        const bool ended = check();
        EXPECT_TRUE(ended) << length;
        EXPECT_LT(took.elapsed(), 2500) << "given up as it grew, not at the layer's bound";
        EXPECT_FALSE(lblDown.isVisibleTo(nullptr)) << length;
        EXPECT_FALSE(QFile::exists(local())) << length;
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
    qputenv("VELMORIA_LIST_SERVER", saved);
}

TEST_F(UpdateCheck, FourBytesAreLeftAloneAndFiveAreRead)
{
    publish(QStringLiteral("19"));   // "19" CR LF: four bytes
    lblDown.setText(QStringLiteral("kept"));
    lblDown.setVisible(true);
    ASSERT_TRUE(check());
    EXPECT_TRUE(lblDown.isVisibleTo(nullptr));
    EXPECT_EQ(lblDown.text(), QStringLiteral("kept"));
    QFile copy(local());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("19\r\n"));
    copy.close();
    publish(QStringLiteral("1.9"));   // five bytes
    ASSERT_TRUE(check());
    EXPECT_EQ(lblDown.text(), kNotice + QStringLiteral("1.9"));
    EXPECT_FALSE(QFile::exists(local()));
}

// The download cannot be written: as if the server could not be reached, and no piece of
// the file stays behind.
TEST_F(UpdateCheck, AFullDiskShowsNoNoticeAndLeavesNoPartialFile)
{
    const QByteArray mountPoint = QFile::encodeName(folder.path());
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "mounting needs root";
    // Unmounted however the test ends.
    struct Unmount {
        const QByteArray& at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    {
        // Every last byte: smaller and smaller writes until none goes in.
        QFile filler(folder.path() + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (const int size : {65536, 4096, 512, 1}) {
            const QByteArray block(size, 'x');
            while (filler.write(block) == size) {}
        }
    }
    publish(QStringLiteral("1.7.3"));
    lblDown.setText(kNotice + QStringLiteral("1.7.3"));
    lblDown.setVisible(true);
    const bool ended = check();
    const QStringList left = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(lblDown.isVisibleTo(nullptr));
    EXPECT_EQ(left, QStringList{"filler"});
}

TEST_F(UpdateCheck, AListServerThatIsDownHidesTheNotice)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QByteArray port = QByteArray::number(closed.serverPort());
    closed.close();   // nothing listens there now
    const QByteArray saved = qgetenv("VELMORIA_LIST_SERVER");
    qputenv("VELMORIA_LIST_SERVER", "127.0.0.1:" + port);
    lblDown.setText(kNotice + QStringLiteral("1.7.3"));
    lblDown.setVisible(true);
    const bool ended = check();
    qputenv("VELMORIA_LIST_SERVER", saved);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(lblDown.isVisibleTo(nullptr));
}

// A proxy switched on whose stored address cannot be used fails the download as a server
// that is down does: the newer version published is not seen by going direct.
TEST_F(UpdateCheck, AProxySwitchedOnThatCannotBeUsedFailsTheDownload)
{
    ASSERT_FALSE(kWorldState.isEmpty());
    // Named by this machine's own address where it has one, so that no loopback rule
    // could take the download past the proxy.
    QString lan;
    QFile env(kWorldState + QStringLiteral("/world.env"));
    if (env.open(QIODevice::ReadOnly))
        for (const QByteArray& line : env.readAll().split('\n'))
            if (line.startsWith("LAN_ADDRESS=")) lan = QString::fromUtf8(line.mid(12)).remove(QLatin1Char('\''));
    const QByteArray saved = qgetenv("VELMORIA_LIST_SERVER");
    if (!lan.isEmpty())
        qputenv("VELMORIA_LIST_SERVER", (lan + QLatin1Char(':') + saved.mid(saved.lastIndexOf(':') + 1)).toUtf8());
    publish(QStringLiteral("1.7.3"));
    ApplicationProxy proxy;
    for (const char* server : {":3128", "127.0.0.1:70000", "1..2:3128"}) {
        proxy.use(QString::fromLatin1(server), true);
        lblDown.setText(QStringLiteral("before"));
        lblDown.setVisible(true);
        EXPECT_TRUE(check()) << server;
        EXPECT_FALSE(lblDown.isVisibleTo(nullptr)) << server << ": " << lblDown.text().toStdString();
    }
    proxy.use(QStringLiteral(":3128"), false);   // off: the same download goes through
    EXPECT_TRUE(check());
    EXPECT_TRUE(lblDown.isVisibleTo(nullptr));
    EXPECT_EQ(lblDown.text(), kNotice + QStringLiteral("1.7.3"));
    qputenv("VELMORIA_LIST_SERVER", saved);
}

// The order of what happens, with a short time-out handed to the download layer: the
// request arrives, the window goes on painting, half the time-out passes, the check ends.
TEST_F(UpdateCheck, AServerThatNeverAnswersEndsInTheTimeoutWhileTheWindowRepaints)
{
    constexpr int kTimeoutMs = 600;
    QStringList events;
    // Accepts the connection, reads the request, never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection()) {
            held.append(s);
            QObject::connect(s, &QTcpSocket::readyRead, [&events] {
                if (!events.contains(QStringLiteral("request"))) events << QStringLiteral("request");
            });
        }
    });
    const QByteArray saved = qgetenv("VELMORIA_LIST_SERVER");
    qputenv("VELMORIA_LIST_SERVER", "127.0.0.1:" + QByteArray::number(silent.serverPort()));
    DiskUrlCache shortWait{cacheFolder.path(), kTimeoutMs};
    PlayerPlatform shortPlatform = with(registry, media, browsers, shortWait, files);

    PaintCounter window;
    window.events = &events;
    window.resize(200, 100);
    window.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, [&] { window.update(); });
    repaint.start(20);

    lblDown.setText(kNotice + QStringLiteral("1.7.3"));
    lblDown.setVisible(true);
    bool ended = false;
    QTimer::singleShot(kTimeoutMs / 2, [&] { events << QStringLiteral("half the time-out"); });
    modUPDATE::CheckForUpdate(shortPlatform, globals, &lblDown, [&] {
        ended = true;
        events << QStringLiteral("ended");
    });
    EXPECT_FALSE(ended);   // the check returned at once; the answer comes later
    waitUntil([&] { return ended; }, 10000);
    qputenv("VELMORIA_LIST_SERVER", saved);

    ASSERT_TRUE(ended);
    const qsizetype request = events.indexOf(QStringLiteral("request"));
    const qsizetype half = events.indexOf(QStringLiteral("half the time-out"));
    const qsizetype end = events.indexOf(QStringLiteral("ended"));
    const std::string seen = events.join(QLatin1Char(' ')).toStdString();
    ASSERT_GE(request, 0) << seen;   // the request did arrive
    EXPECT_LT(request, end) << seen;
    EXPECT_TRUE(half >= 0 && half < end) << seen;   // it waited for the time-out: no early failure
    // The window painted while the request hung, before the check ended.
    EXPECT_GE(events.mid(request, end - request).count(QStringLiteral("paint")), 3) << seen;
    EXPECT_FALSE(lblDown.isVisibleTo(nullptr));   // a failed download hides the notice
    qDeleteAll(held);
}

TEST_F(UpdateCheck, TheDownloadIsHeldInTheCacheThatTheCleanUpEmpties)
{
    // A server that lets the file be cached, unlike the test world's.
    QTcpServer cacheable;
    ASSERT_TRUE(cacheable.listen(QHostAddress::LocalHost));
    QObject::connect(&cacheable, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = cacheable.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                if (!s->readAll().contains("\r\n\r\n")) return;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nCache-Control: max-age=600\r\n"
                         "Last-Modified: Sat, 12 Dec 2026 10:00:00 GMT\r\nContent-Length: 7\r\nConnection: close\r\n\r\n1.7.3\r\n");
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    const QByteArray saved = qgetenv("VELMORIA_LIST_SERVER");
    qputenv("VELMORIA_LIST_SERVER", "127.0.0.1:" + QByteArray::number(cacheable.serverPort()));
    const QUrl address(modUPDATE::UpdateFileAddress());
    const bool ended = check();
    qputenv("VELMORIA_LIST_SERVER", saved);
    ASSERT_TRUE(ended);
    EXPECT_EQ(lblDown.text(), kNotice + QStringLiteral("1.7.3"));
    EXPECT_TRUE(urlCache.cache()->metaData(address).isValid());
    EXPECT_TRUE(urlCache.deleteEntry(address.toString()));
    EXPECT_FALSE(urlCache.cache()->metaData(address).isValid());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
