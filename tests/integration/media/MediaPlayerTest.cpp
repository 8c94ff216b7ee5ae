// SPDX-License-Identifier: GPL-3.0-or-later
// The real mediaplayer.so, loaded as the player loads it, against the live channels of
// the test world.
#include "platform/linux/core/HiveRegistry.h"
#include "platform/IMediaPlayer.h"
#include "platform/linux/mediaplayer/MediaPlayerLoader.h"
#include "platform/linux/x11/X11WindowCloser.h"
#include "tests/unit/media/FakeStation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QString worldBase()
{
    return env("VELMORIA_TEST_WORLD", QStringLiteral("http://127.0.0.1:18411"));
}
QString radioUrl() { return env("VELMORIA_TEST_RADIO_URL", worldBase() + "/streams/radio1.mp3"); }
QString tvUrl() { return env("VELMORIA_TEST_TV_URL", worldBase() + "/streams/tv1/index.m3u8"); }
QString radioTitle()
{
    return env("VELMORIA_TEST_RADIO_TITLE", QStringLiteral("Velmoria Test FM - Morning Tone"));
}
QString componentsFolder() { return env("VELMORIA_SYSTEM_DIR", QStringLiteral(VELMORIA_TEST_COMPONENTS)); }

// Lets the event loop run until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

struct RecordingSink : IMediaPlayerEvents {
    QList<int> states;
    QList<QList<double>> moves;
    QList<QList<double>> ups;
    QStringList titles;
    void PlayStateChange(int s) override { states << s; }
    void TitleChange(const QString& t) override { titles << t; }
    void MouseMove(int b, int sh, double x, double y) override { moves << QList<double>{double(b), double(sh), x, y}; }
    void MouseUp(int b, int sh, double x, double y) override { ups << QList<double>{double(b), double(sh), x, y}; }
};

bool hasPicture(const QImage& image)
{
    if (image.isNull())
        return false;
    int lit = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (qGray(image.pixel(x, y)) > 40)
                ++lit;
    return lit > 20;
}

class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        player.reset(loader.create(window.get()));
        ASSERT_NE(player, nullptr) << "mediaplayer.so not usable in " << componentsFolder().toStdString();
        player->setEventSink(&sink);
        player->setAutoStart(true);
        player->widget()->setGeometry(0, 0, 320, 240);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        player.reset();
        window.reset();
    }
    QWidget* video() const { return player->widget()->findChild<QWidget*>(QStringLiteral("video")); }

    // The controls read the user's proxy from the test's own hive, as the program hands it.
    std::unique_ptr<IRegistry> hive = HiveRegistry::fromEnvironment();
    MediaPlayerLoader loader{componentsFolder(), hive.get()};
    std::unique_ptr<QWidget> window;
    std::unique_ptr<IMediaPlayer> player;
    RecordingSink sink;
};

TEST_F(MediaPlayerTest, RadioPlaysWithItsStreamTitleAsLiveStream)
{
    ASSERT_TRUE(player->setURL(radioUrl()));
    EXPECT_EQ(player->URL(), radioUrl());
    EXPECT_TRUE(player->hasCurrentMedia());
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
    EXPECT_TRUE(player->status().contains("Playing"));
    EXPECT_TRUE(waitFor([&] { return player->getItemInfo("title") == radioTitle(); }, 15000))
        << player->getItemInfo("title").toStdString();
    EXPECT_EQ(player->getItemInfo("duration"), "0");
    // The station's title is news once, however often the stream repeats it.
    EXPECT_TRUE(waitFor([&] { return sink.titles.contains(radioTitle()); }, 2000)) << sink.titles.join(u'|').toStdString();
    const double start = player->currentPosition();
    EXPECT_TRUE(waitFor([&] { return player->currentPosition() > start + 1.0; }, 10000));
    EXPECT_TRUE(waitFor([&] { return sink.states.contains(3); }, 2000));

    ASSERT_TRUE(player->stop());
    EXPECT_EQ(player->playState(), 1);
    EXPECT_EQ(player->status(), "Stopped");
    EXPECT_EQ(player->currentPosition(), 0.0);
    EXPECT_TRUE(waitFor([&] { return !sink.states.isEmpty() && sink.states.last() == 1; }, 2000));
    EXPECT_EQ(sink.titles, QStringList{radioTitle()});

    // close releases the media: nothing left to describe.
    player->close();
    EXPECT_FALSE(player->hasCurrentMedia());
    EXPECT_EQ(player->getItemInfo("title"), "");
    EXPECT_EQ(player->playState(), 1);
}

TEST_F(MediaPlayerTest, OggRadioShowsTheTitleFromItsTags)
{
    const QString url = env("VELMORIA_TEST_OGG_URL", worldBase() + "/streams/radio2.ogg");
    const QString title = env("VELMORIA_TEST_OGG_TITLE", QStringLiteral("Velmoria Test Lounge - Evening Chords"));
    ASSERT_TRUE(player->setURL(url));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
    EXPECT_TRUE(waitFor([&] { return player->getItemInfo("title") == title; }, 15000))
        << player->getItemInfo("title").toStdString();
    EXPECT_EQ(player->getItemInfo("duration"), "0");
    EXPECT_TRUE(waitFor([&] { return sink.titles == QStringList{title}; }, 2000)) << sink.titles.join(u'|').toStdString();
}

// A short tone as a WAV file: 8 kHz, mono, 16 bit.
bool writeTone(const QString& path, int samples)
{
    QByteArray data;
    for (int i = 0; i < samples; ++i) {
        const qint16 v = qint16(8000 * ((i / 9) % 2 ? 1 : -1));
        data.append(reinterpret_cast<const char*>(&v), 2);
    }
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    QByteArray wav = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
                     + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(data.size()) + data;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

TEST_F(MediaPlayerTest, AFileHasItsLengthAndEndsStopped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tone.wav");
    ASSERT_TRUE(writeTone(path, 20000));   // 2.5 s
    ASSERT_TRUE(player->setURL(path));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 10000)) << player->status().toStdString();
    EXPECT_TRUE(waitFor([&] { return player->getItemInfo("duration") == "2.5"; }, 5000))
        << player->getItemInfo("duration").toStdString();
    EXPECT_EQ(player->getItemInfo("title"), path);
    ASSERT_TRUE(waitFor([&] { return player->playState() == 1; }, 15000));
    EXPECT_EQ(player->status(), "Stopped");
    EXPECT_TRUE(waitFor([&] { return sink.states.mid(sink.states.size() - 2) == QList<int>{8, 1}; }, 2000))
        << sink.states.size();
}

TEST_F(MediaPlayerTest, UnreachableAddressEndsStoppedWithAnErrorSentence)
{
    const QString address = QStringLiteral("http://127.0.0.1:1/streams/none.mp3");
    ASSERT_TRUE(player->setURL(address));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 1; }, 15000)) << player->playState();
    EXPECT_EQ(player->status(), "Unable to connect to the stream");
    EXPECT_TRUE(waitFor([&] { return !sink.states.isEmpty() && sink.states.last() == 1; }, 2000));
    EXPECT_FALSE(sink.states.contains(3));
    // The address stands in for the missing stream title.
    EXPECT_EQ(player->getItemInfo("title"), address);
    // A stop after the failure keeps the failure's sentence for the status line.
    player->stop();
    EXPECT_EQ(player->status(), "Unable to connect to the stream");
}

TEST_F(MediaPlayerTest, TelevisionChannelShowsPictureAlsoAfterFullScreen)
{
    // In full screen the picture leaves the control for a window of its own.
    QPointer<QWidget> v = video();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(player->setURL(tvUrl()));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 30000)) << player->status().toStdString();
    EXPECT_EQ(player->getItemInfo("duration"), "0");
    EXPECT_TRUE(waitFor([&] { return hasPicture(v->grab().toImage()); }, 15000));

    player->setFullScreen(true);
    EXPECT_TRUE(player->fullScreen());
    EXPECT_TRUE(waitFor([&] { return v->isFullScreen(); }, 5000));
    // The pointer hides over the picture after a few idle seconds and comes back on a move.
    EXPECT_NE(v->cursor().shape(), Qt::BlankCursor);
    EXPECT_TRUE(waitFor([&] { return v->cursor().shape() == Qt::BlankCursor; }, 8000));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(v->mapToGlobal(QPoint(5, 5))), Qt::NoButton,
                     Qt::NoButton, {});
    QCoreApplication::sendEvent(v, &move);
    EXPECT_NE(v->cursor().shape(), Qt::BlankCursor);
    player->setFullScreen(false);
    EXPECT_FALSE(player->fullScreen());
    EXPECT_TRUE(waitFor([&] { return !v->isWindow() && v->isVisible(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return hasPicture(v->grab().toImage()); }, 15000));

    // In a wider area the picture keeps its shape (black sides) until stretched to fit.
    player->widget()->setGeometry(0, 0, 400, 200);
    const auto leftSideLit = [&] { return hasPicture(v->grab().toImage().copy(0, 0, 40, 200)); };
    EXPECT_TRUE(waitFor([&] { return !leftSideLit() && hasPicture(v->grab().toImage()); }, 10000));
    player->setStretchToFit(true);
    EXPECT_TRUE(player->stretchToFit());
    EXPECT_TRUE(waitFor(leftSideLit, 10000));
    player->setStretchToFit(false);
    EXPECT_FALSE(player->stretchToFit());
    EXPECT_TRUE(waitFor([&] { return !leftSideLit(); }, 10000));
}

TEST_F(MediaPlayerTest, ClosingTheFullScreenWindowLeavesFullScreenAsEscDoes)
{
    QPointer<QWidget> v = video();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(player->setURL(tvUrl()));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 30000)) << player->status().toStdString();
    player->setFullScreen(true);
    ASSERT_TRUE(waitFor([&] { return v->isWindow() && v->isVisible() && v->windowHandle() && v->windowHandle()->isExposed(); }, 5000));

    // The desktop closes the window, as its close box or Alt+F4 there does.
    X11WindowCloser desktop;
    desktop.closeWindow(v->winId());
    EXPECT_TRUE(waitFor([&] { return !player->fullScreen(); }, 5000));
    ASSERT_TRUE(waitFor([&] { return v && !v->isWindow() && v->isVisible(); }, 5000));
    EXPECT_EQ(v->parentWidget(), player->widget());
    EXPECT_TRUE(waitFor([&] { return hasPicture(v->grab().toImage()); }, 15000));

    // The area's clicks and moves reach the video again: the program's view toggles and
    // its check mark follow them.
    sink.moves.clear();
    sink.ups.clear();
    const QPoint centre = player->widget()->geometry().center();
    QTest::mouseMove(window->windowHandle(), centre);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(waitFor([&] { return !sink.moves.isEmpty() && !sink.ups.isEmpty(); }, 3000));
    EXPECT_EQ(sink.ups.value(0).value(0), 1.0);   // the left button
}

QString writePlaylist(const QString& path, const QList<QPair<QString, QString>>& entries)
{
    // Laid out as the player writes its own playlist; addresses escaped for XML.
    QString text = "<asx version = \"3.0\">\r\n\r\n<title>Our list</title>\r\n\r\n";
    for (const auto& [title, href] : entries) {
        QString escaped = href;
        escaped.replace("&", "&amp;");
        text += "<entry clientskip=\"no\" skipifref=\"no\">\r\n";
        if (!title.isEmpty())
            text += " <title>" + QString(title).replace("&", "&amp;") + "</title>\r\n";
        text += " <ref href=\"" + escaped + "\"/>\r\n";
        text += " <param name=\"ShowWhileBuffering\" value=\"true\"/>\r\n</entry>\r\n\r\n";
    }
    text += "</asx>";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(text.toUtf8());
    return path;
}

TEST_F(MediaPlayerTest, PlaylistEntriesPlayUnderTheirOwnTitles)
{
    const QString withQuery = radioUrl() + "?from=asx&session=1";
    struct Case {
        QList<QPair<QString, QString>> entries;
        QString title;       // of the entry that ends up playing
        QString source;
    };
    const QList<Case> cases = {
        {{{"First & only", withQuery}, {"Afterwards", radioUrl()}}, "First & only", withQuery},
        // A dead first entry hands over to the next one without a stop in between.
        {{{"Dead", "http://127.0.0.1:1/none.mp3"}, {"Second", radioUrl()}}, "Second", radioUrl()},
        // An entry without a title shows the stream's own.
        {{{"", radioUrl()}}, radioTitle(), radioUrl()},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = writePlaylist(dir.filePath("custom.asx"), c.entries);
        ASSERT_FALSE(path.isEmpty());
        sink.states.clear();
        ASSERT_TRUE(player->setURL(path));
        QFile::remove(path);   // the player has taken the playlist in by now
        ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
        EXPECT_TRUE(waitFor([&] { return player->getItemInfo("title") == c.title; }, 15000))
            << player->getItemInfo("title").toStdString();
        EXPECT_EQ(player->getItemInfo("sourceURL"), c.source);
        EXPECT_FALSE(sink.states.contains(1));
        player->stop();
        // Let the stop's own report arrive before the next case listens.
        ASSERT_TRUE(waitFor([&] { return sink.states.last() == 1; }, 2000));
    }
}

// The playlist the player writes around a stream: a picture for 3 s, the stream, and a
// picture for 10 hours once the stream ends or fails.
TEST_F(MediaPlayerTest, PicturesAroundTheStreamPlayUnderTheirTitles)
{
    const QString welcome = "Visit " + worldBase() + "/ for more informations...";
    const QString stopped = "The stream has stopped or its not available at the moment";
    struct Case { QString stream; QString titleAfter; };
    for (const Case& c : {Case{radioUrl(), radioTitle()}, Case{"http://127.0.0.1:1/none.mp3", stopped}}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("custom.asx");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("<asx version = \"3.0\">\r\n\r\n"
                 "<title>Welcome to Quorvane Inc. (Velmoria) Stream Redirector Server</title>\r\n\r\n"
                 "<entry clientskip=\"no\" skipifref=\"no\">\r\n"
                 " <title>" + welcome + "</title>\r\n"
                 " <ref href=\"" + worldBase() + "/streams/connect.gif\"/>\r\n"
                 " <duration value=\"00:00:03.00\"/>\r\n"
                 " <param name=\"ShowWhileBuffering\" value=\"true\"/>\r\n"
                 "</entry>\r\n\r\n"
                 "<entry clientskip=\"no\" skipifref=\"no\">\r\n"
                 " <ref href=\"" + c.stream + "\"/>\r\n"
                 "</entry>\r\n\r\n"
                 "<entry clientskip=\"no\" skipifref=\"no\">\r\n"
                 " <title>" + stopped + "</title>\r\n"
                 " <ref href=\"" + worldBase() + "/streams/test.jpg\"/>\r\n"
                 " <duration value=\"10:00:03.00\"/>\r\n"
                 " <param name=\"ShowWhileBuffering\" value=\"true\"/>\r\n"
                 "</entry>\r\n\r\n"
                 "</asx>").toUtf8());
        f.close();
        sink.states.clear();
        ASSERT_TRUE(player->setURL(path));
        QFile::remove(path);
        EXPECT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
        EXPECT_EQ(player->getItemInfo("title"), welcome);
        EXPECT_TRUE(waitFor([&] { return player->playState() == 3 && player->getItemInfo("title") == c.titleAfter; }, 20000))
            << player->getItemInfo("title").toStdString();
        EXPECT_FALSE(sink.states.contains(1));
        player->stop();
        ASSERT_TRUE(waitFor([&] { return sink.states.last() == 1; }, 2000));
    }
}

// The core reads a station through the component without the answer's type. It must
// still start from the server's burst alone, as it does when it reads the answer itself,
// not wait for more of the live stream: here the station sends nothing after its burst,
// so a core that waits plays only once the stalled line has been asked again.
TEST_F(MediaPlayerTest, AStationStartsFromItsBurstAlone)
{
    // 48 KB (3 s) of the world's MP3 station as the burst.
    QByteArray burst;
    {
        const QUrl world(radioUrl());
        QTcpSocket line;
        line.connectToHost(world.host(), static_cast<quint16>(world.port(80)));
        ASSERT_TRUE(line.waitForConnected(5000));
        line.write("GET " + world.path().toUtf8() + " HTTP/1.0\r\n\r\n");
        QByteArray got;
        while (got.size() < 60 * 1024 && line.waitForReadyRead(5000))
            got += line.readAll();
        const qsizetype head = got.indexOf("\r\n\r\n");
        ASSERT_GT(head, 0);
        burst = got.mid(head + 4, 48 * 1024);
        ASSERT_EQ(burst.size(), 48 * 1024);
    }
    QTcpServer station;
    ASSERT_TRUE(station.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&station, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = station.nextPendingConnection()) {
            ++requests;
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &burst] {
                if (!s->property("asked").toByteArray().isEmpty())
                    return;
                const QByteArray asked = s->readAll();
                s->setProperty("asked", asked);
                s->write("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Burst FM\r\n\r\n" + burst);
            });
        }
    });
    ASSERT_TRUE(player->setURL(QStringLiteral("http://127.0.0.1:%1/burst.mp3").arg(station.serverPort())));
    int requestsWhenPlaying = 0;
    ASSERT_TRUE(waitFor([&] {
        if (player->playState() != 3)
            return false;
        requestsWhenPlaying = requests;
        return true;
    }, 15000)) << player->status().toStdString();
    EXPECT_EQ(requestsWhenPlaying, 1) << "it played only after the line stalled and was asked again";
}

// A stream that answers and then sends nothing: the connecting picture stays shown
// while it buffers, and the stopped picture follows once it gives up.
// A "stream" that is a web page (a captive portal, a moved station): a permanent error,
// so it ends stopped at once instead of reconnecting to it for minutes.
TEST_F(MediaPlayerTest, AWebPageInsteadOfAStreamEndsStoppedWithoutReconnecting)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            ++requests;
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                         "<!DOCTYPE html><html><head><title>Sign in</title></head><body><p>Please sign in to use this network.</p></body></html>");
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    ASSERT_TRUE(player->setURL(QStringLiteral("http://127.0.0.1:%1/streams/radio.mp3").arg(server.serverPort())));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 1; }, 10000)) << player->playState();
    EXPECT_FALSE(sink.states.contains(3));
    const int asked = requests;
    QTest::qWait(1500);
    EXPECT_EQ(player->playState(), 1);
    EXPECT_EQ(requests, asked) << "it went on asking the page for a stream";
}

TEST_F(MediaPlayerTest, TheConnectingPictureStaysWhileTheNextEntryBuffers)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> clients;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection()) {
            clients << s;
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                s->write("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
            });
        }
    });
    const QString stopped = "The stream has stopped or its not available at the moment";
    QTemporaryDir dir;
    const QString path = dir.filePath("custom.asx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("<asx version = \"3.0\">\r\n"
             "<entry><title>Connecting</title><ref href=\"" + worldBase() + "/streams/connect.gif\"/>"
             "<duration value=\"00:00:03.00\"/><param name=\"ShowWhileBuffering\" value=\"true\"/></entry>\r\n"
             "<entry><ref href=\"http://127.0.0.1:" + QString::number(silent.serverPort()) + "/slow.mp3\"/></entry>\r\n"
             "<entry><title>" + stopped + "</title><ref href=\"" + worldBase() + "/streams/test.jpg\"/>"
             "<duration value=\"10:00:03.00\"/></entry>\r\n</asx>").toUtf8());
    f.close();
    ASSERT_TRUE(player->setURL(path));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3 && hasPicture(video()->grab().toImage()); }, 20000))
        << player->status().toStdString();
    // The stream entry is being opened: the picture stays, the state is not stopped.
    ASSERT_TRUE(waitFor([&] { return !clients.isEmpty(); }, 10000));
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(hasPicture(video()->grab().toImage())) << i << " " << player->status().toStdString();
        EXPECT_NE(player->playState(), 1);
        QTest::qWait(250);
    }
    EXPECT_NE(player->getItemInfo("title"), QStringLiteral("Connecting"));
    qDeleteAll(clients);
    clients.clear();
    EXPECT_TRUE(waitFor([&] { return player->playState() == 3 && player->getItemInfo("title") == stopped; }, 20000))
        << player->getItemInfo("title").toStdString();
    EXPECT_TRUE(waitFor([&] { return hasPicture(video()->grab().toImage()); }, 5000));
    EXPECT_FALSE(sink.states.contains(1));
}

TEST_F(MediaPlayerTest, ReportsOfAnEarlierStreamChangeNothing)
{
    // Stopped at once: the stream's late reports must not bring it back.
    ASSERT_TRUE(player->setURL(radioUrl()));
    ASSERT_TRUE(player->stop());
    QTest::qWait(3000);
    EXPECT_EQ(player->playState(), 1);
    EXPECT_EQ(sink.states.last(), 1);

    // A failing address replaced at once by a good one: its failure is not reported.
    sink.states.clear();
    ASSERT_TRUE(player->setURL("http://127.0.0.1:1/none.mp3"));
    ASSERT_TRUE(player->setURL(radioUrl()));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
    QTest::qWait(500);
    EXPECT_EQ(player->playState(), 3);
    EXPECT_FALSE(sink.states.contains(1));
    EXPECT_EQ(player->URL(), radioUrl());
}

TEST_F(MediaPlayerTest, OutlivesItsWindow)
{
    ASSERT_TRUE(player->setURL(radioUrl()));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000));
    player->setFullScreen(true);
    window.reset();
    EXPECT_EQ(player->widget(), nullptr);
    EXPECT_FALSE(player->fullScreen());
    player->setFullScreen(true);
    EXPECT_TRUE(player->stop());
    EXPECT_EQ(player->playState(), 1);
}

TEST_F(MediaPlayerTest, StreamsGoThroughTheUsersProxyWhenItIsOn)
{
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    auto registry = HiveRegistry::fromEnvironment();
    // Gone again however the test ends, or every later stream would go to the dead proxy.
    struct Forget {
        IRegistry& r;
        const QString& key;
        ~Forget()
        {
            r.deleteValue(RegRoot::CurrentUser, key, "ProxyServer");
            r.deleteValue(RegRoot::CurrentUser, key, "ProxyEnable");
        }
    } forget{*registry, key};
    // A proxy that refuses every connection: a stream can only fail through it.
    ASSERT_TRUE(registry->writeValue(RegRoot::CurrentUser, key, "ProxyServer", RegValue::sz("127.0.0.1:1")));
    ASSERT_TRUE(registry->writeValue(RegRoot::CurrentUser, key, "ProxyEnable", RegValue::dw(1)));
    ASSERT_TRUE(player->setURL(radioUrl()));
    EXPECT_TRUE(waitFor([&] { return player->playState() == 1; }, 15000)) << player->playState();
    EXPECT_EQ(player->status(), "Unable to connect to the stream");

    // Switched off, the next stream goes straight to the server again.
    ASSERT_TRUE(registry->writeValue(RegRoot::CurrentUser, key, "ProxyEnable", RegValue::dw(0)));
    ASSERT_TRUE(player->setURL(radioUrl()));
    EXPECT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
}

// What the component said, caught for the test.
struct MediaMessages {
    static inline QStringList said;
    static void catchAll(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (qstrcmp(context.category, "velmoria.mediaplayer") == 0)
            said << QString::number(type) + ": " + text;
    }
};

// An https station with a certificate nobody signed, behind a playlist of a plain server:
// the core expands the playlist, the entry comes from the component's source, and when the
// line drops the source asks again by itself while the core plays on without an end.
TEST_F(MediaPlayerTest, AnHttpsStationBehindAPlaylistIsBridgedWithoutTheCoreEnding)
{
    QTemporaryDir dir;
    const auto tls = FakeStation::selfSigned(dir.path());
    ASSERT_TRUE(tls);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=40",
                            "-c:a", "libmp3lame", "-b:a", "128k", "-f", "mp3", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    const QByteArray mp3 = ffmpeg.readAllStandardOutput();
    ASSERT_GT(mp3.size(), 500000);
    FakeStation station(mp3, 64000, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", false, &*tls);
    station.advance(64000);
    QTimer live;   // 128 kbit/s
    QObject::connect(&live, &QTimer::timeout, [&] { station.advance(4000); });
    live.start(250);
    const QByteArray playlist = "[playlist]\nNumberOfEntries=1\nFile1=https://127.0.0.1:" +
                                QByteArray::number(station.port()) + "/live\nTitle1=x\n";
    FakeStation list({}, 0, "HTTP/1.1 200 OK\r\nContent-Type: audio/x-scpls\r\nContent-Length: " +
                                QByteArray::number(playlist.size()) + "\r\n\r\n" + playlist, true);
    MediaMessages::said.clear();
    const QtMessageHandler before = qInstallMessageHandler(&MediaMessages::catchAll);
    struct Restore {
        QtMessageHandler h;
        ~Restore() { qInstallMessageHandler(h); }
    } restore{before};

    ASSERT_TRUE(player->setURL(QStringLiteral("http://127.0.0.1:%1/station.pls").arg(list.port())));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000))
        << player->status().toStdString() << "\n" << MediaMessages::said.join('\n').toStdString();
    ASSERT_EQ(station.requests.size(), 1);
    QTest::qWait(2000);
    const qsizetype statesBefore = sink.states.size();
    station.dropAll();
    EXPECT_TRUE(waitFor([&] { return player->status() == "Reconnecting..."; }, 5000)) << player->status().toStdString();
    EXPECT_TRUE(waitFor([&] { return player->status() == "Playing"; }, 8000)) << player->status().toStdString();
    EXPECT_EQ(station.requests.size(), 2);
    EXPECT_TRUE(station.requests.value(1).startsWith("GET /live "));
    QTest::qWait(3000);
    EXPECT_EQ(player->playState(), 3);
    EXPECT_EQ(sink.states.mid(statesBefore), QList<int>{}) << "the core saw the drop";

    // An address with a password that cannot be reached: nothing said, and never the password.
    ASSERT_TRUE(player->setURL(QStringLiteral("http://listener:s3cret@127.0.0.1:1/x.mp3")));
    EXPECT_TRUE(waitFor([&] { return player->playState() == 1; }, 15000));
    EXPECT_EQ(MediaMessages::said, QStringList{});
}

// A station's playlist may name streams of the network only, never a file of this machine.
TEST_F(MediaPlayerTest, APlaylistFromTheNetworkCannotOpenALocalFile)
{
    QTemporaryDir dir;
    QProcess ffmpeg;
    const QString local = dir.filePath("local.mp3");
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=5", "-c:a",
                            "libmp3lame", local});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000) && QFile::exists(local));
    const QByteArray playlist = "[playlist]\nNumberOfEntries=1\nFile1=" + QUrl::fromLocalFile(local).toEncoded() + "\n";
    FakeStation list({}, 0, "HTTP/1.1 200 OK\r\nContent-Type: audio/x-scpls\r\nContent-Length: " +
                                QByteArray::number(playlist.size()) + "\r\n\r\n" + playlist, true);
    ASSERT_TRUE(player->setURL(QStringLiteral("http://127.0.0.1:%1/station.pls").arg(list.port())));
    EXPECT_TRUE(waitFor([&] { return player->playState() == 1; }, 15000)) << player->status().toStdString();
    EXPECT_FALSE(sink.states.contains(3));
    // The same file opened by the user plays.
    ASSERT_TRUE(player->setURL(local));
    EXPECT_TRUE(waitFor([&] { return player->playState() == 3; }, 15000)) << player->status().toStdString();
}

// Switched on with an address or port that cannot be used, the proxy stops the stream
// rather than letting it go straight to the server, also when it was opened ahead.
TEST_F(MediaPlayerTest, AnUnusableProxyStopsTheStreamInsteadOfGoingDirect)
{
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    auto registry = HiveRegistry::fromEnvironment();
    ASSERT_TRUE(registry->writeValue(RegRoot::CurrentUser, key, "ProxyEnable", RegValue::sz("2")));
    struct Case { const char* server; bool prepared; };
    for (const Case c : {Case{":3128", false}, Case{"127.0.0.1:70000", true}, Case{"1..2:3128", false}}) {
        ASSERT_TRUE(registry->writeValue(RegRoot::CurrentUser, key, "ProxyServer", RegValue::sz(QString::fromLatin1(c.server))));
        if (c.prepared) {
            player->prepare(radioUrl());
            QTest::qWait(1000);
        }
        ASSERT_TRUE(player->setURL(radioUrl()));
        EXPECT_TRUE(waitFor([&] { return player->playState() == 1; }, 15000)) << c.server << " " << player->playState();
        QTest::qWait(1000);
        EXPECT_EQ(player->playState(), 1) << c.server;
        EXPECT_EQ(player->status(), "Unable to connect to the stream") << c.server;
    }
    registry->deleteValue(RegRoot::CurrentUser, key, "ProxyServer");
    registry->deleteValue(RegRoot::CurrentUser, key, "ProxyEnable");
}

TEST_F(MediaPlayerTest, UnreadablePlaylistEndsStopped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("custom.asx");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<asx version = \"3.0\">\r\n<entry>\r\n <ref href=\"http://a/?x=1&y=2\"/>\r\n</entry>\r\n</asx>");
    f.close();
    EXPECT_FALSE(player->setURL(path));
    EXPECT_EQ(player->playState(), 1);
    EXPECT_FALSE(player->status().isEmpty());
}

TEST_F(MediaPlayerTest, MouseOverTheVideoIsReportedInTwipsWithTheControlsButtons)
{
    QWidget* v = video();
    ASSERT_NE(v, nullptr);
    const int dpi = v->logicalDpiX();
    struct Case { Qt::MouseButton button; int expected; };
    for (const Case c : {Case{Qt::LeftButton, 1}, Case{Qt::RightButton, 2}, Case{Qt::MiddleButton, 4}}) {
        sink.ups.clear();
        QTest::mouseClick(v, c.button, Qt::NoModifier, QPoint(10, 20));
        ASSERT_EQ(sink.ups.size(), 1);
        EXPECT_EQ(sink.ups[0][0], c.expected);
        EXPECT_DOUBLE_EQ(sink.ups[0][2], 10 * 1440.0 / dpi);
        EXPECT_DOUBLE_EQ(sink.ups[0][3], 20 * 1440.0 / dpi);
    }
    QTest::mouseMove(v, QPoint(30, 40));
    EXPECT_TRUE(waitFor([&] { return !sink.moves.isEmpty(); }, 2000));
}

TEST_F(MediaPlayerTest, SettingsKeepTheirRanges)
{
    struct Case { int set; int expected; };
    for (const Case c : {Case{30, 30}, Case{0, 0}, Case{100, 100}, Case{150, 100}, Case{-5, 0}}) {
        player->setVolume(c.set);
        EXPECT_EQ(player->volume(), c.expected) << c.set;
    }
    player->setMute(true);
    EXPECT_TRUE(player->mute());
    player->setMute(false);
    EXPECT_FALSE(player->mute());
    EXPECT_EQ(player->playState(), 0);
    EXPECT_EQ(player->getItemInfo("title"), "");
}

TEST(MediaPlayerLoaderTest, ReportsTheGenerationOfTheComponent)
{
    for (const bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "loaded in the background first" : "loaded on first use");
        MediaPlayerLoader loader(componentsFolder());
        if (preloaded) loader.preload();
        ASSERT_TRUE(loader.isLoaded());
        EXPECT_TRUE(loader.versionInfo().startsWith("12.0.")) << loader.versionInfo().toStdString();
        QWidget parent;
        std::unique_ptr<IMediaPlayer> player(loader.create(&parent));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->versionInfo(), loader.versionInfo());
    }
}

// The second word of the first line a tool of the same build prints for "-version".
QString versionOfTool(const QString& tool, const QString& option)
{
    QProcess p;
    p.start(tool, {option});
    if (!p.waitForFinished(10000)) return {};
    const QStringList words = QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0).split(u' ');
    return words.value(0) == QLatin1String("ffmpeg") ? words.value(2) : words.value(1);
}

TEST(MediaPlayerLoaderTest, ReportsTheVersionsOfTheLibrariesThatPlay)
{
    MediaPlayerLoader loader(componentsFolder());
    QWidget parent;
    std::unique_ptr<IMediaPlayer> player(loader.create(&parent));
    ASSERT_NE(player, nullptr);
    // The mpv and ffmpeg programs come from the same builds as the libraries.
    const QString mpv = versionOfTool(QStringLiteral("mpv"), QStringLiteral("--version"));
    const QString ffmpeg = versionOfTool(QStringLiteral("ffmpeg"), QStringLiteral("-version"));
    ASSERT_FALSE(mpv.isEmpty());
    ASSERT_FALSE(ffmpeg.isEmpty());
    EXPECT_EQ(player->engineVersion(QStringLiteral("libmpv")), mpv);
    EXPECT_EQ(player->engineVersion(QStringLiteral("FFmpeg")), ffmpeg);
    EXPECT_EQ(player->engineVersion(QStringLiteral("Windows Media")), QString());
}

TEST(MediaPlayerLoaderTest, MissingComponentGivesNoControl)
{
    QTemporaryDir empty;
    QTemporaryDir broken;
    QFile junk(broken.filePath("mediaplayer.so"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    for (const QString& folder : {empty.path() + "/missing", empty.path(), broken.path()}) {
        MediaPlayerLoader loader(folder);
        if (folder == broken.path()) loader.preload();   // a failure in the background is the same failure
        QWidget parent;
        EXPECT_EQ(loader.create(&parent), nullptr) << folder.toStdString();
        EXPECT_EQ(loader.versionInfo(), "0");
        EXPECT_FALSE(loader.isLoaded());
    }
}

} // namespace
