// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/BurstTrim.h"
#include "platform/linux/mediaplayer/IcyFraming.h"
#include "platform/linux/mediaplayer/StreamProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Bytes that never repeat on their own, as compressed audio.
QByteArray noise(qsizetype size, std::uint32_t seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

QByteArray feedInPieces(BurstTrim& trim, const QByteArray& audio, qsizetype piece)
{
    QByteArray out;
    for (qsizetype at = 0; at < audio.size(); at += piece)
        out += trim.feed(audio.mid(at, piece));
    return out;
}

struct TrimCase {
    const char* name;
    qsizetype heardFrom;   // the old line's audio: stream[heardFrom, heardTo)
    qsizetype heardTo;
    qsizetype burstFrom;   // the new line's audio: stream[burstFrom, end)
    qsizetype expectFrom;  // what is passed on: stream[expectFrom, end)
};

class BurstTrimTable : public ::testing::TestWithParam<TrimCase> {};

TEST_P(BurstTrimTable, PassesOnlyWhatWasNotHeard)
{
    const TrimCase c = GetParam();
    const QByteArray stream = noise(300000, 7);
    for (qsizetype piece : {qsizetype(1000), qsizetype(4096), qsizetype(100000)}) {
        BurstTrim trim(stream.mid(c.heardFrom, c.heardTo - c.heardFrom));
        const QByteArray passed = feedInPieces(trim, stream.mid(c.burstFrom), piece);
        EXPECT_EQ(passed, stream.mid(c.expectFrom)) << c.name << " in pieces of " << piece;
        EXPECT_EQ(trim.dropped(), c.expectFrom - c.burstFrom) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BurstTrimTable, ::testing::Values(
    // The burst starts inside what was heard: the heard part goes.
    TrimCase{"overlap", 0, 200000, 150000, 200000},
    // It starts after the end of what was heard: a gap, nothing to drop.
    TrimCase{"gap", 0, 150000, 160000, 160000},
    // It starts right where the old line ended.
    TrimCase{"seamless", 0, 150000, 150000, 150000},
    // Everything it sends was heard (a line dropped at once): all of it goes, and
    // the rest after it is new.
    TrimCase{"within", 0, 250000, 100000, 250000},
    // Nothing heard before (a first line): all passes untouched.
    TrimCase{"first", 0, 0, 0, 0},
    // Too little heard to tell where it was: passes untouched.
    TrimCase{"tiny", 0, 1000, 0, 0}));

TEST(BurstTrim, KeepsTheRestWhenTheNewAudioStopsRepeatingTheOld)
{
    const QByteArray heard = noise(50000, 3);
    QByteArray fresh = heard.mid(40000);   // 10000 heard bytes, then something else
    fresh[6000] = static_cast<char>(fresh[6000] ^ 0x55);
    BurstTrim trim(heard);
    const QByteArray passed = trim.feed(fresh);
    EXPECT_EQ(passed, fresh.mid(6000));
}

TEST(IcyFraming, TitlesStayAtTheirIntervalWhenAudioIsCut)
{
    constexpr int interval = 1000;
    const QByteArray title = QByteArray(1, '\2') + QByteArray("StreamTitle='A';").leftJustified(32, '\0');
    // A server's stream: audio, a title, audio, an empty block, audio...
    const QByteArray audio = noise(interval * 5, 11);
    QByteArray sent;
    for (int i = 0; i < 5; ++i)
        sent += audio.mid(i * interval, interval) + (i == 0 ? title : QByteArray(1, '\0'));
    IcySplitter split(interval);
    QByteArray gotAudio;
    QList<QByteArray> titles;
    for (qsizetype at = 0; at < sent.size(); at += 333)
        split.feed(sent.mid(at, 333), gotAudio, titles);
    EXPECT_EQ(gotAudio, audio);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0], title);

    // Joined again after 1500 bytes were dropped: a block after every 1000 bytes of what is left.
    IcyJoiner join(interval);
    join.title(title);
    QByteArray out = join.join(audio.mid(1500, 1200));
    out += join.join(audio.mid(2700));
    QByteArray expected = audio.mid(1500, interval) + title + audio.mid(2500, interval) + QByteArray(1, '\0') +
                          audio.mid(3500, interval) + QByteArray(1, '\0') + audio.mid(4500);
    EXPECT_EQ(out, expected);
}

TEST(IcyFraming, NoIntervalIsAllAudio)
{
    IcySplitter split(0);
    QByteArray gotAudio;
    QList<QByteArray> titles;
    split.feed("\1abc", gotAudio, titles);
    EXPECT_EQ(gotAudio, QByteArray("\1abc"));
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_EQ(IcyJoiner(0).join("xyz"), QByteArray("xyz"));
}

// A live station on loopback: a burst of the last `burst` bytes, then more every tick.
class FakeStation : public QObject {
public:
    // closes: answers and ends the line, as a server of a file or an error does.
    FakeStation(const QByteArray& stream, qsizetype burst, QByteArray head, bool closes = false)
        : m_stream(stream), m_burst(burst), m_head(std::move(head)), m_closes(closes)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    requests << s->readAll();
                    s->write(m_head);
                    s->write(m_stream.mid(qMax<qsizetype>(0, m_live - m_burst), qMin(m_live, m_burst)));
                    m_listeners << s;
                    if (m_closes)
                        s->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // The station goes on: every listener gets the next bytes.
    void advance(qsizetype bytes)
    {
        for (QTcpSocket* s : std::as_const(m_listeners))
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write(m_stream.mid(m_live, bytes));
        m_live += bytes;
    }
    int openLines() const
    {
        int n = 0;
        for (QTcpSocket* s : std::as_const(m_listeners))
            n += s->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    void dropAll()
    {
        for (QTcpSocket* s : std::as_const(m_listeners))
            s->abort();
        m_listeners.clear();
    }
    QList<QByteArray> requests;
    qsizetype m_live = 0;

private:
    QTcpServer m_server;
    QByteArray m_stream;
    qsizetype m_burst;
    QByteArray m_head;
    bool m_closes;
    QList<QTcpSocket*> m_listeners;
};

bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void idle(int ms)
{
    waitFor([] { return false; }, ms);
}

// A listener as the player core is one: through the proxy, reading all it gets.
struct Listener {
    QTcpSocket socket;
    QByteArray got;
    Listener(quint16 proxyPort, const QByteArray& request)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { got += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, proxyPort);
        socket.write(request);
    }
    QByteArray body() const { return got.mid(got.indexOf("\r\n\r\n") + 4); }
};

class StreamProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        ASSERT_TRUE(proxy.start());
        port = static_cast<quint16>(QUrl(proxy.address()).port());
    }
    QByteArray get(quint16 server, const QByteArray& path = "/live.mp3")
    {
        return "GET http://127.0.0.1:" + QByteArray::number(server) + path +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nIcy-MetaData: 1\r\nConnection: keep-alive\r\n\r\n";
    }
    StreamProxy proxy;
    quint16 port = 0;
};

TEST_F(StreamProxyTest, AReconnectedLiveStreamSkipsTheAudioHeardBefore)
{
    const QByteArray stream = noise(400000, 5);
    FakeStation station(stream, 64000, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\nConnection: keep-alive\r\n\r\n");
    station.advance(100000);
    auto first = std::make_unique<Listener>(port, get(station.port()));
    ASSERT_TRUE(waitFor([&] { return first->body().size() >= 64000; })) << first->got.left(200).toStdString();
    // The server is asked for the path, told the line closes after it.
    EXPECT_TRUE(station.requests.value(0).startsWith("GET /live.mp3 HTTP/1.1\r\n"));
    EXPECT_TRUE(station.requests.value(0).contains("Connection: close\r\n"));
    EXPECT_FALSE(station.requests.value(0).contains("keep-alive"));
    EXPECT_TRUE(first->got.startsWith("ICY 200 OK\r\n"));
    station.advance(20000);
    ASSERT_TRUE(waitFor([&] { return first->body().size() >= 84000; }));
    EXPECT_EQ(first->body(), stream.mid(36000, 84000));

    // The line drops; the station goes on for a moment; the listener comes back.
    station.dropAll();
    ASSERT_TRUE(waitFor([&] { return first->socket.state() == QAbstractSocket::UnconnectedState; }));
    station.advance(10000);
    Listener second(port, get(station.port()));
    ASSERT_TRUE(waitFor([&] { return second.body().size() >= 10000; }));
    station.advance(5000);
    ASSERT_TRUE(waitFor([&] { return second.body().size() >= 15000; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(second.body(), stream.mid(120000, 15000));

    // A new media: what was heard no longer counts, the whole burst comes again.
    proxy.forgetHeard();
    Listener third(port, get(station.port()));
    ASSERT_TRUE(waitFor([&] { return third.body().size() >= 64000; }));
    EXPECT_EQ(third.body(), stream.mid(135000 - 64000, 64000));
}

TEST_F(StreamProxyTest, FilesAndRefusalsPassUnchanged)
{
    const QByteArray page = noise(50000, 9);
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: 50000\r\n\r\n";
    FakeStation file(page, 50000, head, true);
    file.m_live = 50000;
    for (int i = 0; i < 2; ++i) {
        Listener l(port, get(file.port(), "/song.mp3"));
        ASSERT_TRUE(waitFor([&] { return l.body().size() >= 50000; }));
        EXPECT_EQ(l.body(), page) << "request " << i;
        EXPECT_TRUE(l.got.contains("Content-Length: 50000\r\n"));
    }
    FakeStation missing({}, 0, "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n", true);
    Listener l(port, get(missing.port()));
    ASSERT_TRUE(waitFor([&] { return l.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(l.got.startsWith("HTTP/1.0 404 Not Found\r\n"));

    // Nobody at the address: the line ends without an answer, as a refused one would.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 nobody = closed.serverPort();
    closed.close();
    Listener refused(port, get(nobody));
    ASSERT_TRUE(waitFor([&] { return refused.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(refused.got.isEmpty());
}

TEST_F(StreamProxyTest, GoesOnThroughTheUsersProxyWithTheWholeAddress)
{
    FakeStation userProxy(noise(1000, 1), 1000, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    userProxy.m_live = 1000;
    proxy.setUpstream(QStringLiteral("http://127.0.0.1:%1").arg(userProxy.port()));
    Listener l(port, get(9, "/x.mp3"));
    ASSERT_TRUE(waitFor([&] { return l.body().size() >= 1000; }));
    EXPECT_TRUE(userProxy.requests.value(0).startsWith("GET http://127.0.0.1:9/x.mp3 HTTP/1.1\r\n"));

    // A tunnel goes to the user's proxy as it was asked.
    Listener tunnel(port, "CONNECT example.org:443 HTTP/1.1\r\nHost: example.org:443\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return userProxy.requests.size() == 2; }));
    EXPECT_TRUE(userProxy.requests[1].startsWith("CONNECT example.org:443 HTTP/1.1\r\n"));
}

// An https stream: the core asks for a tunnel and speaks through it itself.
TEST_F(StreamProxyTest, ATunnelIsPassedThroughBlind)
{
    FakeStation station(noise(3000, 6), 3000, "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n", true);
    station.m_live = 3000;
    Listener l(port, "CONNECT 127.0.0.1:" + QByteArray::number(station.port()) + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return l.got.startsWith("HTTP/1.1 200 Connection established\r\n\r\n"); }));
    l.got.clear();
    l.socket.write("opaque bytes\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return l.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(station.requests.value(0), QByteArray("opaque bytes\r\n\r\n"));
    EXPECT_EQ(l.got, "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + noise(3000, 6));
}

TEST_F(StreamProxyTest, ALineOpenedAheadServesTheRequestThatFollows)
{
    const QByteArray stream = noise(200000, 4);
    FakeStation station(stream, 64000, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
    station.advance(100000);
    const QString address = QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(station.port());
    proxy.warm(address);
    ASSERT_TRUE(waitFor([&] { return station.requests.size() == 1; }));
    EXPECT_TRUE(station.requests[0].startsWith("GET /live.mp3 HTTP/1.1\r\n"));
    EXPECT_TRUE(station.requests[0].contains("Icy-MetaData: 1\r\n"));
    proxy.warm(address);   // still resting on the link: no second line
    station.advance(1000);

    Listener l(port, get(station.port()));
    ASSERT_TRUE(waitFor([&] { return l.body().size() >= 65000; }));
    station.advance(1000);
    ASSERT_TRUE(waitFor([&] { return l.body().size() >= 66000; }));
    EXPECT_EQ(l.body(), stream.mid(36000, 66000));
    EXPECT_EQ(station.requests.size(), 1);

    // A report of the pointer that comes after the core already has the stream opens nothing.
    proxy.warm(address);
    idle(200);
    EXPECT_EQ(station.requests.size(), 1);
    EXPECT_EQ(station.openLines(), 1);
}

TEST_F(StreamProxyTest, ALineOpenedAheadIsNotUsedForAnotherKindOfRequest)
{
    FakeStation station(noise(10000, 4), 5000, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
    station.advance(10000);
    proxy.warm(QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(station.port()));
    ASSERT_TRUE(waitFor([&] { return station.requests.size() == 1; }));
    // Without titles asked for, the core must get an answer without titles.
    Listener l(port, "GET http://127.0.0.1:" + QByteArray::number(station.port()) +
                         "/live.mp3 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return station.requests.size() == 2; }));
    EXPECT_FALSE(station.requests[1].contains("Icy-MetaData"));
    EXPECT_TRUE(waitFor([&] { return station.openLines() == 1; }));
}

TEST_F(StreamProxyTest, ALineOpenedAheadAndNotAskedForClosesByItself)
{
    FakeStation station(noise(10000, 4), 5000, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
    station.advance(10000);
    QElapsedTimer open;
    open.start();
    proxy.warm(QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(station.port()));
    ASSERT_TRUE(waitFor([&] { return station.openLines() == 1; }));
    ASSERT_TRUE(waitFor([&] { return station.openLines() == 0; }, StreamProxy::kWarmMs + 2000));
    EXPECT_GE(open.elapsed(), StreamProxy::kWarmMs / 2);   // not at once
}

TEST_F(StreamProxyTest, DropAllEndsEveryLineOfTheCoreAtOnce)
{
    const QByteArray stream = noise(100000, 2);
    FakeStation station(stream, 1000, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
    station.advance(5000);
    Listener l(port, get(station.port()));
    ASSERT_TRUE(waitFor([&] { return l.body().size() >= 1000; }));
    proxy.warm(QStringLiteral("http://127.0.0.1:%1/other.mp3").arg(station.port()));
    ASSERT_TRUE(waitFor([&] { return station.openLines() == 2; }));
    proxy.dropAll();
    EXPECT_TRUE(waitFor([&] { return l.socket.state() == QAbstractSocket::UnconnectedState; }));
    // The line opened ahead is there for the click that follows a stop.
    EXPECT_TRUE(waitFor([&] { return station.openLines() == 1; }, 1000));
}

} // namespace
