// SPDX-License-Identifier: GPL-3.0-or-later
// Pausing live radio: titles kept by their place in the stream, the playing time of MP3
// and AAC bytes, the spool on disk, and a source held while the core reads nothing.
#include "platform/linux/mediaplayer/ByteSpool.h"
#include "platform/linux/mediaplayer/FrameClock.h"
#include "platform/linux/mediaplayer/StreamSource.h"
#include "platform/linux/mediaplayer/TitleQueue.h"
#include "tests/unit/media/FakeStation.h"
#include "tests/unit/support/CoreApplication.h"
#include "tests/unit/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

namespace {

// ---- titles by place -------------------------------------------------------------

struct Add {
    qint64 at;
    const char* title;
};
struct Reach {
    qint64 at;
    const char* heard;   // the title at the play point afterwards
    bool changed;
};
struct ReachEnd {
    const char* heard;
    bool changed;
};
using Step = std::variant<Add, Reach, ReachEnd>;

struct QueueCase {
    const char* name;
    std::vector<Step> steps;
};

class TitleQueueTable : public ::testing::TestWithParam<QueueCase> {};

TEST_P(TitleQueueTable, TellsTheTitleOfThePlacePlayed)
{
    TitleQueue queue;
    int n = 0;
    for (const Step& step : GetParam().steps) {
        ++n;
        if (const auto* add = std::get_if<Add>(&step)) {
            queue.add(add->at, QString::fromUtf8(add->title));
        } else if (const auto* reach = std::get_if<Reach>(&step)) {
            EXPECT_EQ(queue.reach(reach->at), reach->changed) << "step " << n;
            EXPECT_EQ(queue.title(), QString::fromUtf8(reach->heard)) << "step " << n;
        } else {
            const auto& end = std::get<ReachEnd>(step);
            EXPECT_EQ(queue.reachEnd(), end.changed) << "step " << n;
            EXPECT_EQ(queue.title(), QString::fromUtf8(end.heard)) << "step " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleQueueTable, ::testing::Values(
    // Titles arrive ahead of the sound: each counts once the play point gets there.
    QueueCase{"BeforeAndAfterThePlayPoint", {Add{1000, "A"}, Add{5000, "B"}, Reach{999, "", false},
        Reach{1000, "A", true}, Reach{4999, "A", false}, Reach{5000, "B", true}, Reach{9000, "B", false}}},
    // A title that is already behind the play point when it comes counts at once.
    QueueCase{"ArrivedBehindThePlayPoint", {Reach{3000, "", false}, Add{2000, "A"}, Reach{3000, "A", true}}},
    // Paused for long, several titles came: the sound passes each in turn.
    QueueCase{"PassedOneByOne", {Add{0, "A"}, Add{60000, "B"}, Add{120000, "C"}, Reach{10, "A", true},
        Reach{60010, "B", true}, Reach{120010, "C", true}}},
    // Jumping to the live edge: the newest title is the one heard, the others never were.
    QueueCase{"JumpToLive", {Add{0, "A"}, Reach{0, "A", true}, Add{60000, "B"}, Add{90000, "C"},
        ReachEnd{"C", true}, ReachEnd{"C", false}, Reach{95000, "C", false}}},
    // The cache dropped its oldest part unheard: the play point skips to where it goes on,
    // and the title there is the last one that began in what was dropped.
    QueueCase{"CacheDroppedOldest", {Add{0, "A"}, Reach{100, "A", true}, Add{1000, "B"}, Add{2000, "C"},
        Add{8000, "D"}, Reach{5000, "C", true}, Reach{8000, "D", true}}},
    // The same title again is no change; a title that comes back later is.
    QueueCase{"RepeatsAreNoChange", {Add{0, "A"}, Add{100, "A"}, Reach{50, "A", true}, Reach{150, "A", false},
        Add{200, "B"}, Add{300, "A"}, Reach{350, "A", false}}},
    // A later title at an earlier place (the stream was cut back there) replaces the rest.
    QueueCase{"CutBack", {Add{0, "A"}, Add{5000, "B"}, Add{3000, "C"}, Reach{4000, "C", true},
        Reach{6000, "C", false}}}
), [](const auto& info) { return std::string(info.param.name); });

TEST(TitleQueue, KeepsOnlySoManyTitlesAheadTheNewestOnes)
{
    TitleQueue queue;
    for (int i = 0; i < TitleQueue::kMaxPending * 3; ++i)
        queue.add(i, QString::number(i));
    EXPECT_EQ(queue.pending(), TitleQueue::kMaxPending);
    EXPECT_TRUE(queue.reachEnd());
    EXPECT_EQ(queue.title(), QString::number(TitleQueue::kMaxPending * 3 - 1));
}

// ---- the playing time of the bytes ------------------------------------------------

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417 bytes (418 padded), 1152 samples.
QByteArray mp3Frame(bool padded = false)
{
    QByteArray f(padded ? 418 : 417, '\x55');
    f[0] = '\xFF';
    f[1] = '\xFB';
    f[2] = static_cast<char>(padded ? 0x92 : 0x90);
    f[3] = '\x44';
    return f;
}

// AAC in ADTS, 44.1 kHz stereo, one block of 1024 samples, `length` bytes.
QByteArray adtsFrame(int length)
{
    QByteArray f(length, '\x33');
    f[0] = '\xFF';
    f[1] = '\xF1';
    f[2] = '\x50';
    f[3] = static_cast<char>(0x80 | ((length >> 11) & 3));
    f[4] = static_cast<char>((length >> 3) & 0xFF);
    f[5] = static_cast<char>(((length & 7) << 5) | 0x1F);
    f[6] = '\xFC';
    return f;
}

QByteArray frames(const std::function<QByteArray(int)>& frame, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += frame(i);
    return out;
}

struct ClockCase {
    const char* name;
    QByteArray bytes;
    qint64 piece;            // fed in pieces of this size
    qint64 expectMicros;
};

class FrameClockTable : public ::testing::TestWithParam<ClockCase> {};

TEST_P(FrameClockTable, CountsThePlayingTimeOfWholeFrames)
{
    const ClockCase& c = GetParam();
    FrameClock clock;
    for (qint64 at = 0; at < c.bytes.size(); at += c.piece)
        clock.feed(c.bytes.mid(at, c.piece));
    EXPECT_EQ(clock.micros(), c.expectMicros);
}

constexpr qint64 kMp3Frame = 1152LL * 1000000 / 44100;
constexpr qint64 kAacFrame = 1024LL * 1000000 / 44100;

INSTANTIATE_TEST_SUITE_P(Cases, FrameClockTable, ::testing::Values(
    ClockCase{"Mp3Whole", frames([](int) { return mp3Frame(); }, 100), 1 << 20, 100 * kMp3Frame},
    ClockCase{"Mp3PaddedInOddPieces", frames([](int i) { return mp3Frame(i % 3 == 0); }, 77), 333, 77 * kMp3Frame},
    ClockCase{"Mp3ByteByByte", frames([](int) { return mp3Frame(); }, 10), 1, 10 * kMp3Frame},
    // A line that starts in the middle of a frame, or junk between frames: stepped over.
    ClockCase{"Mp3AfterACut", mp3Frame().mid(200) + frames([](int) { return mp3Frame(); }, 20), 100, 20 * kMp3Frame},
    ClockCase{"Mp3JunkBetween", mp3Frame() + QByteArray("junk\0\xFF\x00", 7) + mp3Frame(), 64, 2 * kMp3Frame},
    ClockCase{"AdtsVaryingLengths", frames([](int i) { return adtsFrame(200 + i % 50); }, 60), 500, 60 * kAacFrame},
    ClockCase{"NoFramesAtAll", QByteArray(5000, '\x12'), 999, 0}
), [](const auto& info) { return std::string(info.param.name); });

TEST(FrameClock, TellsTheStreamsRateOnceASecondWentBy)
{
    FrameClock clock;
    clock.feed(frames([](int) { return mp3Frame(); }, 20));
    EXPECT_EQ(clock.bytesPerSecond(), 0);
    clock.feed(frames([](int) { return mp3Frame(); }, 100));
    EXPECT_NEAR(clock.bytesPerSecond(), 16000, 100);
}

// ---- the spool ---------------------------------------------------------------------

TEST(ByteSpool, KeepsTheNewestBytesUpToItsCapacityInOneFile)
{
    QTemporaryDir dir;
    ByteSpool spool;
    ASSERT_TRUE(spool.open(dir.path() + QStringLiteral("/timeshift"), 10));
    const QString file = spool.fileName();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(spool.append("abcdef"), 0);
    EXPECT_EQ(spool.take(2), QByteArray("ab"));
    EXPECT_EQ(spool.append("ghijkl"), 0);            // wraps round the file's end
    EXPECT_EQ(spool.size(), 10);
    EXPECT_EQ(spool.append("mno"), 3);               // the oldest three go
    EXPECT_EQ(spool.take(100), QByteArray("fghijklmno"));
    EXPECT_EQ(spool.append("0123456789ABCD"), 4);    // more than it holds at once
    EXPECT_EQ(spool.take(100), QByteArray("456789ABCD"));
    EXPECT_LE(QFileInfo(file).size(), 10);
    spool.remove();
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(ByteSpool, WithoutAFolderToWriteInThereIsNone)
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    ByteSpool spool;
    EXPECT_FALSE(spool.open(blocker.fileName() + QStringLiteral("/timeshift"), 10));
    EXPECT_EQ(spool.append("abc"), -1);
}

// ---- a held source ---------------------------------------------------------------

class HeldSourceTest : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApplication(); }
    void TearDown() override
    {
        if (m_reader.joinable()) {
            if (m_source)
                m_source->shutdown();
            m_reader.join();
        }
    }
    void open(quint16 port)
    {
        StreamRequest r;
        r.address = QStringLiteral("http://127.0.0.1:%1/live").arg(port);
        r.userAgent = "libmpv";
        r.timeoutMs = 3000;
        m_source = std::make_shared<StreamSource>(r, HeardRecord{});
        StreamSource::Callbacks callbacks;
        callbacks.titleReached = [this](const QString& title, qint64 ms) {
            std::lock_guard lock(m_mutex);
            m_reached << qMakePair(title, ms);
        };
        m_source->start(callbacks);
        m_source->adopt();
        ASSERT_TRUE(waitFor([&] { return m_source->state() != StreamSource::State::Opening; }));
        ASSERT_EQ(m_source->state(), StreamSource::State::Live);
    }
    // The core reading from now on, as fast as the bytes come.
    void read()
    {
        m_reader = std::thread([this] {
            QByteArray buffer(65536, Qt::Uninitialized);
            for (;;) {
                const qint64 n = m_source->read(buffer.data(), buffer.size());
                if (n <= 0)
                    return;
                std::lock_guard lock(m_mutex);
                m_got += QByteArray(buffer.constData(), n);
            }
        });
    }
    QByteArray got()
    {
        std::lock_guard lock(m_mutex);
        return m_got;
    }
    QList<QPair<QString, qint64>> reached()
    {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }

    std::shared_ptr<StreamSource> m_source;
    std::thread m_reader;
    std::mutex m_mutex;
    QByteArray m_got;
    QList<QPair<QString, qint64>> m_reached;
};

// An ICY stream of MP3 frames whose title changes after `changeAt` bytes of audio.
QByteArray icyStream(const QByteArray& audio, int interval, int changeAt)
{
    QByteArray sent;
    for (int at = 0; at < audio.size(); at += interval) {
        sent += audio.mid(at, interval);
        const char* title = at + interval == changeAt ? "Second - Song" : at == 0 ? "First - Song" : nullptr;
        if (title) {
            const QByteArray text = QByteArray("StreamTitle='") + title + "';";
            const int blocks = static_cast<int>((text.size() + 15) / 16);
            sent += QByteArray(1, static_cast<char>(blocks)) + text.leftJustified(blocks * 16, '\0');
        } else {
            sent += QByteArray(1, '\0');
        }
    }
    return sent;
}

TEST_F(HeldSourceTest, TitlesAreTimedWhereTheirBytesPlay)
{
    // 400 frames (10.4 s); the title changes after 200 frames' bytes.
    const QByteArray audio = frames([](int) { return mp3Frame(); }, 400);
    const int interval = 417 * 8;   // metadata every 8 frames
    const QByteArray sent = icyStream(audio, interval, interval * 25);
    FakeStation station(sent, 0, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: " + QByteArray::number(interval) + "\r\n\r\n");
    open(station.port());
    read();
    station.advance(sent.size());
    ASSERT_TRUE(waitFor([&] { return got().size() == audio.size(); }));
    EXPECT_EQ(got(), audio);
    ASSERT_TRUE(waitFor([&] { return reached().size() == 2; }));
    const auto titles = reached();
    EXPECT_EQ(titles[0].first, QStringLiteral("First - Song"));
    EXPECT_EQ(titles[1].first, QStringLiteral("Second - Song"));
    // Where its bytes begin: 200 frames in, within a frame.
    EXPECT_NEAR(titles[1].second, 200 * kMp3Frame / 1000, kMp3Frame / 1000 + 1);
}

TEST_F(HeldSourceTest, HeldTheStationKeepsComingOnDiskAndPlaysOnInOrder)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/timeshift");
    // More than the source keeps in memory for a core that does not read.
    const QByteArray audio = frames([](int i) { return mp3Frame(i % 2); }, 3 * StreamSource::kAhead / 417);
    FakeStation station(audio, 0, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
    open(station.port());
    m_source->hold(folder);
    EXPECT_TRUE(m_source->holding());
    station.advance(audio.size());
    // Nobody reads, yet every byte is taken from the line: the spool holds them.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(m_source->spoolFile()).size() == audio.size(); }));
    EXPECT_TRUE(m_source->spoolFile().startsWith(folder + QStringLiteral("/")));
    read();
    ASSERT_TRUE(waitFor([&] { return got().size() == audio.size(); }));
    EXPECT_EQ(got(), audio);
    const QString spool = m_source->spoolFile();
    m_source->shutdown();
    m_reader.join();
    m_source.reset();
    EXPECT_FALSE(QFileInfo::exists(spool));
}

// Held longer than the spool holds: the oldest bytes go unheard, the core goes on with the
// newest; a title that began in what was dropped counts from where the core begins.
TEST_F(HeldSourceTest, AFullSpoolDropsTheOldestAndTheTitleGoesOnWithWhatIsKept)
{
    QTemporaryDir dir;
    const QByteArray audio = frames([](int) { return mp3Frame(); }, 400);
    const int interval = 417 * 8;
    // "First - Song" from the start, "Second - Song" from frame 200 on.
    const QByteArray sent = icyStream(audio, interval, interval * 25);
    FakeStation station(sent, 0, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\nicy-metaint: " + QByteArray::number(interval) + "\r\n\r\n");
    open(station.port());
    const qint64 keep = 417 * 250;   // the newest 250 frames: from frame 150 on
    m_source->hold(dir.path(), keep);
    station.advance(sent.size());
    ASSERT_TRUE(waitFor([&] { return QFileInfo(m_source->spoolFile()).size() == keep; }));
    QThread::msleep(200);   // whatever was still on its way
    read();
    ASSERT_TRUE(waitFor([&] { return got().size() >= keep; }));
    EXPECT_EQ(got(), audio.right(keep));
    ASSERT_TRUE(waitFor([&] { return !reached().isEmpty(); }));
    QThread::msleep(100);
    const auto titles = reached();
    // The first began in what was dropped: it is where the core begins; the second where
    // its bytes play, 50 frames on.
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0].first, QStringLiteral("First - Song"));
    EXPECT_EQ(titles[0].second, 0);
    EXPECT_EQ(titles[1].first, QStringLiteral("Second - Song"));
    EXPECT_NEAR(titles[1].second, 50 * kMp3Frame / 1000, kMp3Frame / 1000 + 1);
}

TEST_F(HeldSourceTest, LiveDropsWhatWasNotReadAndGoesOnWithWhatComesNext)
{
    QTemporaryDir dir;
    const QByteArray before = frames([](int) { return mp3Frame(false); }, 300);
    const QByteArray after = frames([](int) { return mp3Frame(true); }, 300);
    FakeStation station(before + after, 0, "ICY 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n");
    open(station.port());
    m_source->hold(dir.path());
    station.advance(before.size());
    ASSERT_TRUE(waitFor([&] { return QFileInfo(m_source->spoolFile()).size() == before.size(); }));
    m_source->skipToLive();
    EXPECT_FALSE(m_source->holding());
    read();
    station.advance(after.size());
    ASSERT_TRUE(waitFor([&] { return got().size() >= after.size(); }));
    EXPECT_EQ(got(), after);
}

} // namespace
