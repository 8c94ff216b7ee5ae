// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/BurstTrim.h"
#include "platform/linux/mediaplayer/StreamSource.h"
#include "platform/linux/mediaplayer/StreamSources.h"
#include "tests/unit/media/FakeStation.h"
#include "tests/unit/support/CoreApplication.h"
#include "tests/unit/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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

// A frame that repeats: digital silence, or a short loop.
QByteArray repeated(const QByteArray& unit, qsizetype size)
{
    QByteArray out;
    while (out.size() < size)
        out += unit;
    return out.left(size);
}

QByteArray feedInPieces(BurstTrim& trim, const QByteArray& audio, qsizetype piece)
{
    QByteArray out;
    for (qsizetype at = 0; at < audio.size(); at += piece)
        out += trim.feed(audio.mid(at, piece));
    return out + trim.finish();
}

struct TrimCase {
    const char* name;
    QByteArray heard;
    QByteArray burst;
    qsizetype expectDropped;   // the start of the burst that goes
};

class BurstTrimTable : public ::testing::TestWithParam<TrimCase> {};

TEST_P(BurstTrimTable, DropsOnlyWhatRepeatsTheEndOfWhatWasHeard)
{
    const TrimCase& c = GetParam();
    for (qsizetype piece : {qsizetype(1000), qsizetype(4096), qsizetype(100000)}) {
        BurstTrim trim(c.heard);
        const QByteArray passed = feedInPieces(trim, c.burst, piece);
        EXPECT_EQ(passed, c.burst.mid(c.expectDropped)) << c.name << " in pieces of " << piece;
        EXPECT_EQ(trim.dropped(), c.expectDropped) << c.name;
    }
}

const QByteArray kStream = noise(300000, 7);
const QByteArray kSilence = repeated(QByteArray::fromHex("fffb9064") + QByteArray(413, '\0'), 120000);
const QByteArray kLoop = noise(30000, 9);

INSTANTIATE_TEST_SUITE_P(Cases, BurstTrimTable, ::testing::Values(
    // The burst starts inside what was heard: the heard part goes.
    TrimCase{"overlap", kStream.mid(0, 200000), kStream.mid(150000), 50000},
    // It starts after the end of what was heard: a gap, nothing to drop.
    TrimCase{"gap", kStream.mid(0, 150000), kStream.mid(160000), 0},
    // It starts right where the old line ended.
    TrimCase{"seamless", kStream.mid(0, 150000), kStream.mid(150000), 0},
    // Everything up to the end of what was heard repeats: all of that goes.
    TrimCase{"within", kStream.mid(0, 250000), kStream.mid(100000), 150000},
    // Nothing heard before (a first line), or too little to tell: all passes.
    TrimCase{"first", QByteArray(), kStream, 0},
    TrimCase{"tiny", kStream.mid(0, 1000), kStream, 0},
    // The same for a while, then not, before the end of what was heard: not surely heard.
    TrimCase{"stops repeating", kStream.mid(0, 50000), kStream.mid(40000, 6000) + noise(20000, 3), 0},
    // Silence heard last, new silence and then new audio: only one frame's worth of
    // silence can be told apart, and only that goes.
    TrimCase{"silence", kStream.mid(0, 50000) + kSilence.left(60000), kSilence.left(30000) + noise(20000, 4),
             60000 - 417 * 138},   // the last frame start with a whole probe after it
    // Silence between two pieces of heard audio, and a burst of silence then new audio:
    // the silence never runs to the end of what was heard, nothing goes.
    TrimCase{"silence in between", kSilence.left(50000) + kStream.mid(0, 20000), kSilence.left(10000) + noise(20000, 5), 0},
    // A looped fallback file: the shortest repeat that reaches the end goes, never a
    // whole earlier round of the loop.
    TrimCase{"loop", repeated(kLoop, 100000), repeated(kLoop, 200000).mid(90000, 50000), 10000}));

TEST(BurstTrim, HoldsNothingBackWhenTheLineEnds)
{
    BurstTrim trim(kStream.mid(0, 200000));
    // The same as the heard end so far, but short of it: held while looking.
    EXPECT_TRUE(trim.feed(kStream.mid(150000, 30000)).isEmpty());
    EXPECT_EQ(trim.finish(), kStream.mid(150000, 30000));
    EXPECT_EQ(trim.dropped(), 0);
}

// The player core reading a source, on a thread of its own as the core does.
class CoreReader {
public:
    explicit CoreReader(std::shared_ptr<StreamSource> source) : m_source(std::move(source))
    {
        m_thread = std::thread([this] {
            QByteArray buffer(65536, Qt::Uninitialized);
            for (;;) {
                const qint64 n = m_source->read(buffer.data(), buffer.size());
                std::lock_guard lock(m_mutex);
                if (n <= 0) {
                    m_end = n;
                    m_ended = true;
                    return;
                }
                m_got += QByteArray(buffer.constData(), n);
            }
        });
    }
    ~CoreReader()
    {
        m_source->shutdown();
        m_thread.join();
    }
    QByteArray got() const
    {
        std::lock_guard lock(m_mutex);
        return m_got;
    }
    bool ended() const
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }

private:
    std::shared_ptr<StreamSource> m_source;
    mutable std::mutex m_mutex;
    QByteArray m_got;
    qint64 m_end = 0;
    bool m_ended = false;
    std::thread m_thread;
};

class StreamSourceTest : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApplication(); }
    static StreamRequest request(const QString& address)
    {
        StreamRequest r;
        r.address = address;
        r.userAgent = "libmpv";
        r.timeoutMs = 3000;
        return r;
    }
    // A source started as the core would get it; opened (or refused) when this returns.
    std::shared_ptr<StreamSource> open(const QString& address, HeardRecord heard = {})
    {
        auto source = std::make_shared<StreamSource>(request(address), std::move(heard));
        source->start({nullptr, [this](const QString& t) { std::lock_guard l(m_mutex); titles << t; },
                       [this](bool on) { std::lock_guard l(m_mutex); bridging << on; }, nullptr});
        source->adopt();
        EXPECT_TRUE(waitFor([&] { return source->state() != StreamSource::State::Opening; }));
        return source;
    }
    std::mutex m_mutex;
    QStringList titles;
    QList<bool> bridging;
};

const QByteArray kIcyHead = "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";

struct Answer {
    const char* name;
    QByteArray head;           // "%1" stands for the station's port
    const char* path;          // asked for: "%1" the port
    bool chunked = false;
};

class LenientAnswers : public StreamSourceTest, public ::testing::WithParamInterface<Answer> {};

// Servers as real stations run them: whatever the core alone plays, the source plays.
TEST_P(LenientAnswers, AreHeardAsSent)
{
    const Answer& a = GetParam();
    const QByteArray stream = noise(60000, 21);
    FakeStation station(stream, 40000, {});
    station.m_live = 40000;
    station.headPiece = QByteArray(a.name).contains("split") ? 7 : 1 << 20;
    const QByteArray port = QByteArray::number(station.port());
    station.answer = [&](const QByteArray& asked, const QByteArray& burst) -> QByteArray {
        if (asked.startsWith("GET /moved "))
            return "HTTP/1.1 302 Found\r\nLocation: http://localhost:" + port + "/live\r\nContent-Length: 0\r\n\r\n";
        QByteArray head = a.head;
        head.replace("%1", port);
        if (!a.chunked)
            return head + burst;
        return head + QByteArray::number(burst.size(), 16) + "\r\n" + burst + "\r\n";
    };
    auto source = open(QString::fromLatin1(QByteArray(a.path).replace("%1", port)));
    ASSERT_EQ(source->state(), StreamSource::State::Live) << a.name;
    CoreReader core(source);
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= 40000; })) << a.name << ": " << core.got().size();
    EXPECT_EQ(core.got(), stream.left(40000)) << a.name;
    // Asked as the core asks.
    EXPECT_TRUE(station.requests.last().contains("User-Agent: libmpv\r\n")) << station.requests.last().toStdString();
    EXPECT_TRUE(station.requests.last().contains("Icy-MetaData: 1\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LenientAnswers, ::testing::Values(
    Answer{"crlf", "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", "http://127.0.0.1:%1/live"},
    Answer{"bare lf", "HTTP/1.1 200 OK\nContent-Type: audio/mpeg\n\n", "http://127.0.0.1:%1/live"},
    Answer{"icy", "ICY 200 OK\r\nicy-name: x\r\nContent-Type: audio/aacp\r\n\r\n", "http://127.0.0.1:%1/live"},
    Answer{"http 1.0", "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", "http://127.0.0.1:%1/live"},
    Answer{"chunked", "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nTransfer-Encoding: chunked\r\n\r\n",
           "http://127.0.0.1:%1/live", true},
    Answer{"redirect to another host name", "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n",
           "http://127.0.0.1:%1/moved"},
    Answer{"query without a path", "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", "http://127.0.0.1:%1?sid=1"},
    Answer{"upper-case host name", "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", "http://LOCALHOST:%1/live"},
    Answer{"head split across reads", "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n",
           "http://127.0.0.1:%1/live"}));

// An https station with a certificate nobody signed: the core plays it (it does not verify
// by default), so the source does too.
TEST_F(StreamSourceTest, PlaysHttpsWithASelfSignedCertificateAsTheCoreDoes)
{
    QTemporaryDir dir;
    const auto tls = FakeStation::selfSigned(dir.path());
    ASSERT_TRUE(tls) << "openssl could not make a certificate";
    const QByteArray stream = noise(60000, 23);
    FakeStation station(stream, 40000, kIcyHead, false, &*tls);
    station.m_live = 40000;
    auto source = open(QStringLiteral("https://127.0.0.1:%1/live").arg(station.port()));
    ASSERT_EQ(source->state(), StreamSource::State::Live);
    CoreReader core(source);
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= 40000; }));
    EXPECT_EQ(core.got(), stream.left(40000));
    // A drop is bridged on https as well.
    station.dropAll();
    station.advance(3000);
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= 43000; })) << core.got().size();
    EXPECT_EQ(core.got(), stream.left(43000));
}

TEST_F(StreamSourceTest, LeavesFilesRefusalsAndOtherTypesToTheCore)
{
    const struct {
        const char* name;
        QByteArray head;
    } cases[] = {
        {"a file", "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: 5000\r\n\r\n"},
        {"missing", "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n"},
        {"a page", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"},
        {"ogg", "ICY 200 OK\r\nContent-Type: application/ogg\r\n\r\n"},
        {"a playlist", "HTTP/1.1 200 OK\r\nContent-Type: audio/x-scpls\r\n\r\n"},
    };
    for (const auto& c : cases) {
        FakeStation station(noise(5000, 2), 5000, c.head, true);
        station.m_live = 5000;
        auto source = open(QStringLiteral("http://127.0.0.1:%1/x").arg(station.port()));
        EXPECT_EQ(source->state(), StreamSource::State::NotForUs) << c.name;
    }
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 nobody = closed.serverPort();
    closed.close();
    EXPECT_EQ(open(QStringLiteral("http://127.0.0.1:%1/x").arg(nobody))->state(), StreamSource::State::NotForUs);
}

// The line drops while the station plays on: the source asks again by itself and the core
// reads on as if nothing happened, without a byte twice and without an end.
TEST_F(StreamSourceTest, BridgesADropWithoutRepeatingOrEnding)
{
    const QByteArray stream = noise(400000, 5);
    FakeStation station(stream, 64000, kIcyHead);
    station.advance(100000);
    auto source = open(QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(station.port()));
    ASSERT_EQ(source->state(), StreamSource::State::Live);
    CoreReader core(source);
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= 64000; }));
    station.advance(20000);
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= 84000; }));

    station.dropAll();
    station.advance(10000);   // played on while the line was down
    ASSERT_TRUE(waitFor([&] { return station.requests.size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= 94000; })) << core.got().size();
    station.advance(5000);
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= 99000; }));
    EXPECT_EQ(core.got(), stream.mid(36000, 99000));
    EXPECT_FALSE(core.ended());
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(bridging, (QList<bool>{true, false}));
}

// A file served like a live stream (no length): at its end the server sends it again from
// the start, which is not a station coming back.
TEST_F(StreamSourceTest, AFileServedLiveEndsOnceAndIsNotTriedAgain)
{
    const QByteArray song = noise(30000, 8);
    FakeStation station(song, 30000, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n", true);
    station.m_live = 30000;
    auto source = open(QStringLiteral("http://127.0.0.1:%1/song").arg(station.port()));
    ASSERT_NE(source->state(), StreamSource::State::NotForUs);   // it may have ended already
    CoreReader core(source);
    ASSERT_TRUE(waitFor([&] { return core.ended(); }));
    EXPECT_EQ(core.got(), song);
    EXPECT_TRUE(source->heard().finite);
    EXPECT_EQ(station.requests.size(), 2);
}

TEST_F(StreamSourceTest, TitlesComeFromTheStreamNotIntoTheAudio)
{
    constexpr int interval = 1000;
    const QByteArray audio = noise(interval * 4, 11);
    const QByteArray block = QByteArray(1, '\2') + QByteArray("StreamTitle='A - B';").leftJustified(32, '\0');
    QByteArray sent;
    for (int i = 0; i < 4; ++i)
        sent += audio.mid(i * interval, interval) + (i == 0 ? block : QByteArray(1, '\0'));
    FakeStation station(sent, sent.size(),
                        "ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: " + QByteArray::number(interval) + "\r\n\r\n");
    station.m_live = sent.size();
    auto source = open(QStringLiteral("http://127.0.0.1:%1/live").arg(station.port()));
    CoreReader core(source);
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= audio.size(); }));
    EXPECT_EQ(core.got(), audio);
    EXPECT_EQ(source->title(), QStringLiteral("A - B"));
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(titles, QStringList{QStringLiteral("A - B")});
}

class StreamSourcesTest : public StreamSourceTest {
protected:
    QString resolve(StreamSources& sources, const StreamRequest& r)
    {
        QString routed;
        bool done = false;
        sources.resolve(r, [&](const QString& to) {
            routed = to;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return routed;
    }
};

TEST_F(StreamSourcesTest, ASourceOpenedAheadServesTheSameRequestOnly)
{
    const QByteArray stream = noise(200000, 4);
    FakeStation station(stream, 64000, kIcyHead);
    station.advance(100000);
    StreamSources sources;
    const StreamRequest r = request(QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(station.port()));
    sources.warm(r);
    ASSERT_TRUE(waitFor([&] { return station.requests.size() == 1; }));
    sources.warm(r);   // still resting on the link: no second line
    const QString routed = resolve(sources, r);
    ASSERT_TRUE(routed.startsWith(QLatin1String("velmoria://")));
    EXPECT_EQ(station.requests.size(), 1);
    auto source = sources.take(routed);
    ASSERT_TRUE(source);
    EXPECT_FALSE(sources.take(routed));   // once
    CoreReader core(source);
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= 64000; }));
    EXPECT_EQ(core.got().left(64000), stream.mid(36000, 64000));

    // Asked another way (another agent, another proxy): a line of its own.
    StreamRequest other = r;
    other.userAgent = "other";
    sources.warm(r);
    ASSERT_TRUE(waitFor([&] { return station.requests.size() == 2; }));
    ASSERT_FALSE(resolve(sources, other).isEmpty());
    EXPECT_EQ(station.requests.size(), 3);
    EXPECT_TRUE(station.requests[2].contains("User-Agent: other\r\n"));
    sources.cutAll(true);
}

TEST_F(StreamSourcesTest, OnlyOneSourceAheadAndItClosesByItself)
{
    FakeStation station(noise(10000, 4), 5000, kIcyHead);
    station.advance(10000);
    StreamSources sources;
    sources.warm(request(QStringLiteral("http://127.0.0.1:%1/a").arg(station.port())));
    ASSERT_TRUE(waitFor([&] { return station.openLines() == 1; }));
    sources.warm(request(QStringLiteral("http://127.0.0.1:%1/b").arg(station.port())));
    ASSERT_TRUE(waitFor([&] { return station.requests.size() == 2; }));
    EXPECT_TRUE(waitFor([&] { return station.openLines() == 1; }));
    QElapsedTimer open;
    open.start();
    ASSERT_TRUE(waitFor([&] { return station.openLines() == 0; }, StreamSources::kWarmMs + 3000));
    EXPECT_GE(open.elapsed(), StreamSources::kWarmMs / 2);
    EXPECT_EQ(sources.openCount(), 0);
}

// What one line heard trims the next line of the same media, and nothing after a new media.
TEST_F(StreamSourcesTest, HeardAudioServesTheCurrentMediaOnly)
{
    const QByteArray stream = noise(300000, 5);
    FakeStation station(stream, 64000, kIcyHead);
    station.advance(100000);
    StreamSources sources;
    const StreamRequest r = request(QStringLiteral("http://127.0.0.1:%1/live.mp3").arg(station.port()));
    auto first = sources.take(resolve(sources, r));
    ASSERT_TRUE(first);
    {
        CoreReader core(first);
        ASSERT_TRUE(waitFor([&] { return core.got().size() >= 64000; }));
    }
    sources.release(first);
    first.reset();
    station.advance(10000);
    auto second = sources.take(resolve(sources, r));
    ASSERT_TRUE(second);
    {
        CoreReader core(second);
        ASSERT_TRUE(waitFor([&] { return core.got().size() >= 10000; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(core.got(), stream.mid(100000, 10000));
    }
    sources.release(second);
    second.reset();
    sources.newMedia();
    auto third = sources.take(resolve(sources, r));
    ASSERT_TRUE(third);
    CoreReader core(third);
    ASSERT_TRUE(waitFor([&] { return core.got().size() >= 64000; }));
    EXPECT_EQ(core.got(), stream.mid(110000 - 64000, 64000));
}

} // namespace
