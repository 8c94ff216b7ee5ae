// SPDX-License-Identifier: GPL-3.0-or-later
// The health checker against stations on loopback: what counts as sound, what as dead, and
// how many looks run at once, in all and per host.
#include "listserver/server/Catalogue.h"
#include "listserver/server/DemoStations.h"
#include "listserver/server/HealthChecker.h"
#include "listserver/server/StreamProbe.h"
#include "listserver/server/tests/StandInStation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTcpServer>

#include "listserver/server/tests/PrintQt.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

Station station(const QString& name, const QString& address)
{
    Station s;
    s.name = name;
    s.country = QStringLiteral("World");
    s.streamUrl = address;
    s.source = QStringLiteral("playlist:test");
    return s;
}

struct Result {
    bool ok = false;
    QString reason;
    qint64 started = -1;
    qint64 ended = -1;
};

class HealthCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.start();
        ASSERT_TRUE(catalogue.open(dir.filePath(QStringLiteral("c.sqlite"))));
    }

    // Runs the checker until every station has a result (or the time is up).
    void run(HealthChecker& checker, int expected, int ms)
    {
        QObject::connect(&checker, &HealthChecker::checkStarted, [this](const QString& slug) { results[slug].started = clock.elapsed(); });
        QObject::connect(&checker, &HealthChecker::checked, [this](const QString& slug, bool ok, const QString& reason) {
            Result& r = results[slug];
            r.ok = ok;
            r.reason = reason;
            r.ended = clock.elapsed();
        });
        checker.start();
        waitFor([&] {
            int finished = 0;
            for (const auto& [slug, r] : results) finished += r.ended >= 0;
            return finished >= expected;
        }, ms);
    }

    QTemporaryDir dir;
    Catalogue catalogue;
    QElapsedTimer clock;
    QList<StandInStation::Visit> visits;
    std::map<QString, Result> results;
};

TEST_F(HealthCheckerTest, AStationIsOkOnlyWhenItGivesSoundInTime)
{
    StandInStation site(QHostAddress(QStringLiteral("127.0.0.1")), clock, visits);
    ASSERT_NE(site.port(), 0);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    const QByteArray mp3 = StandInStation::mp3Frames(3);
    StandInStation::Answer stall;
    stall.head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg";
    stall.hold = true;
    StandInStation::Answer silent;
    silent.hold = true;
    StandInStation::Answer zeros = StandInStation::audio("application/octet-stream", QByteArray(2048, '\0'));
    site.answer(QStringLiteral("/audio.mp3"), StandInStation::audio("audio/mpeg", mp3));
    site.answer(QStringLiteral("/untyped"), StandInStation::audio({}, mp3.mid(100)));
    site.answer(QStringLiteral("/ogg-as-bytes"), StandInStation::audio("application/octet-stream", QByteArray("OggS") + QByteArray(200, '\1')));
    site.answer(QStringLiteral("/aac"), StandInStation::audio("audio/aacp", QByteArray(300, '\2')));
    site.answer(QStringLiteral("/page"), StandInStation::plain(200, "text/html", "<html><body>" + QByteArray(6000, 'x') + "</body></html>"));
    site.answer(QStringLiteral("/stall"), stall);
    site.answer(QStringLiteral("/silent"), silent);
    site.answer(QStringLiteral("/zeros"), zeros);
    site.answer(QStringLiteral("/endless.m3u"), StandInStation::audio("audio/x-mpegurl", "#EXTM3U\n" + QByteArray("# nothing\n").repeated(800)));
    site.answer(QStringLiteral("/empty"), StandInStation::plain(200, "audio/mpeg", ""));
    site.answer(QStringLiteral("/error"), StandInStation::plain(503, "audio/mpeg", mp3));
    site.answer(QStringLiteral("/moved"), StandInStation::plain(302, "text/html", "", "\r\nLocation: /audio.mp3"));
    site.answer(QStringLiteral("/loop"), StandInStation::plain(302, "text/html", "", "\r\nLocation: /loop"));
    site.answer(QStringLiteral("/to-file"), StandInStation::plain(302, "text/html", "", "\r\nLocation: file:///etc/passwd"));
    site.answer(QStringLiteral("/list.pls"), StandInStation::plain(200, "audio/x-scpls", "[playlist]\nNumberOfEntries=1\nFile1=" + site.base().toLatin1() + "/audio.mp3\n"));
    site.answer(QStringLiteral("/dead.m3u"), StandInStation::plain(200, "audio/x-mpegurl", "#EXTM3U\n#EXTINF:-1,x\n" + site.base().toLatin1() + "/gone.mp3\n"));
    site.answer(QStringLiteral("/nested.m3u"), StandInStation::plain(200, "audio/x-mpegurl", "#EXTM3U\n" + site.base().toLatin1() + "/list.pls\n"));
    // The demo channels, as the test world serves them.
    site.answer(QStringLiteral("/streams/radio1.mp3"), StandInStation::audio("audio/mpeg", mp3));
    site.answer(QStringLiteral("/streams/radio2.ogg"), StandInStation::audio("application/ogg", QByteArray("OggS") + QByteArray(100, '\0')));
    site.answer(QStringLiteral("/streams/tv1/index.m3u8"),
                StandInStation::plain(200, "application/vnd.apple.mpegurl", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nseg1.ts\n"));

    struct Row { QString name; QString address; bool ok; QString reason = {}; };
    const QString base = site.base();
    const std::vector<Row> rows = {
        {"audio", base + "/audio.mp3", true},
        {"mp3 without a type", base + "/untyped", true},
        {"ogg bytes under another type", base + "/ogg-as-bytes", true},
        {"aac", base + "/aac", true},
        {"redirect to audio", base + "/moved", true},
        {"pls to audio", base + "/list.pls", true},
        {"404", base + "/gone.mp3", false},
        {"503 with audio", base + "/error", false},
        {"audio type without a byte", base + "/empty", false},
        {"refused port", QStringLiteral("http://127.0.0.1:%1/x.mp3").arg(refusedPort), false},
        {"html page", base + "/page", false},
        {"headers then a stall", base + "/stall", false},
        {"no answer at all", base + "/silent", false},
        {"endless bytes that are no audio", base + "/zeros", false, "no audio in the answer"},
        {"endless playlist", base + "/endless.m3u", false, "a playlist without a station"},
        {"redirect loop", base + "/loop", false},
        {"redirect to a file", base + "/to-file", false},
        {"playlist to a dead station", base + "/dead.m3u", false},
        {"playlist within a playlist", base + "/nested.m3u", false},
    };
    QList<Station> stations;
    for (const Row& row : rows) stations << station(row.name, row.address);
    ASSERT_TRUE(catalogue.addStations(stations)) << catalogue.error().toStdString();
    ASSERT_TRUE(catalogue.putBuiltIn(DemoStations::stations(QStringLiteral("127.0.0.1:%1").arg(site.port()))));
    const QList<Station> all = catalogue.dueForCheck(QStringLiteral("9"), QStringLiteral("9"), 100);
    ASSERT_EQ(all.size(), static_cast<qsizetype>(rows.size() + 3));

    HealthChecker::Options options;
    options.hostGapMs = 20;
    options.probe.deadlineMs = 1500;
    HealthChecker checker(catalogue, options);
    const QString before = QDateTime::currentDateTimeUtc().addSecs(-1).toString(Qt::ISODate);
    run(checker, all.size(), 60000);

    std::map<QString, bool> expected;
    for (const Row& row : rows) {
        const QString slug = catalogue.byAddress(row.address)->slug;
        expected[slug] = row.ok;
        // Ended by the bytes read, before the deadline.
        if (!row.reason.isEmpty()) {
            EXPECT_TRUE(results[slug].reason.startsWith(row.reason)) << results[slug].reason.toStdString();
        }
    }
    for (const char* demo : {"radio1.mp3", "radio2.ogg", "tv1/index.m3u8"}) expected[QString::fromLatin1(demo)] = true;
    for (const Station& s : all) {
        SCOPED_TRACE(s.name.toStdString());
        ASSERT_EQ(results.count(s.slug), 1u);
        const Result& r = results[s.slug];
        ASSERT_GE(r.ended, 0) << "no result";
        EXPECT_EQ(r.ok, expected[s.slug]) << r.reason.toStdString();
        const QString health = catalogue.bySlug(s.slug)->health;
        const QString word = expected[s.slug] ? QStringLiteral("ok ") : QStringLiteral("dead ");
        EXPECT_TRUE(health.startsWith(word)) << health.toStdString();
        EXPECT_GE(health.mid(word.size()), before);
        // Ended by the deadline at the latest, with room for a busy machine.
        EXPECT_LT(r.ended - r.started, options.probe.deadlineMs + 1500);
    }
    // The stalled ones were given up at the deadline, not before.
    for (const char* name : {"headers then a stall", "no answer at all"}) {
        const Result& r = results[catalogue.search(QString::fromLatin1(name), 0, 1).first().slug];
        EXPECT_TRUE(r.reason.startsWith(QLatin1String("no audio within"))) << r.reason.toStdString();
        EXPECT_GE(r.ended - r.started, options.probe.deadlineMs - 50);
    }
    // Nothing is left open on the stations' side.
    EXPECT_TRUE(waitFor([&] {
        for (const auto& v : visits)
            if (v.ended < 0) return false;
        return true;
    }, 5000));
}

TEST_F(HealthCheckerTest, FewLooksAtOnceAndOneAtATimePerHost)
{
    // Six hosts with two stations each; every answer takes a while.
    std::vector<std::unique_ptr<StandInStation>> hosts;
    QList<Station> stations;
    StandInStation::Answer slow = StandInStation::audio("audio/mpeg", StandInStation::mp3Frames(2));
    slow.delayMs = 300;
    for (int h = 1; h <= 6; ++h) {
        hosts.push_back(std::make_unique<StandInStation>(QHostAddress(QStringLiteral("127.0.0.%1").arg(h)), clock, visits));
        ASSERT_NE(hosts.back()->port(), 0);
        for (int n = 1; n <= 2; ++n) {
            const QString path = QStringLiteral("/s%1.mp3").arg(n);
            hosts.back()->answer(path, slow);
            stations << station(QStringLiteral("Host %1 station %2").arg(h).arg(n), hosts.back()->base() + path);
        }
    }
    ASSERT_TRUE(catalogue.addStations(stations));
    HealthChecker::Options options;
    options.maxRunning = 4;
    options.hostGapMs = 400;
    HealthChecker checker(catalogue, options);
    run(checker, stations.size(), 30000);
    for (const auto& [slug, r] : results) EXPECT_TRUE(r.ok) << slug.toStdString() << ": " << r.reason.toStdString();
    ASSERT_TRUE(waitFor([&] {
        for (const auto& v : visits)
            if (v.ended < 0) return false;
        return true;
    }, 5000));
    ASSERT_EQ(visits.size(), stations.size());

    // Requests open at each moment, as the stations saw them.
    int peak = 0;
    for (const auto& v : visits) {
        int open = 0, sameHost = 0;
        for (const auto& w : visits) {
            if (w.came <= v.came && w.ended > v.came) {
                ++open;
                if (w.host == v.host) ++sameHost;
            }
        }
        peak = std::max(peak, open);
        EXPECT_EQ(sameHost, 1) << v.host.toStdString() << v.path.toStdString();
    }
    EXPECT_LE(peak, options.maxRunning);
    EXPECT_EQ(peak, options.maxRunning) << "the cap was never reached, so it was not shown";
    // Between two looks at one host, the pause (as the checker timed its looks).
    for (const auto& [a, ra] : results)
        for (const auto& [b, rb] : results)
            if (a != b && catalogue.bySlug(a)->streamUrl.section(u'/', 2, 2) == catalogue.bySlug(b)->streamUrl.section(u'/', 2, 2)
                && rb.started > ra.started) {
                EXPECT_GE(rb.started - ra.ended, options.hostGapMs - 5) << a.toStdString() << " " << b.toStdString();
            }
}

TEST_F(HealthCheckerTest, AReportedStationGoesFirstAndDueOnesAreLookedAtAgain)
{
    StandInStation site(QHostAddress(QStringLiteral("127.0.0.1")), clock, visits);
    site.answer(QStringLiteral("/a.mp3"), StandInStation::audio("audio/mpeg", StandInStation::mp3Frames(3)));
    QList<Station> stations;
    for (int n = 0; n < 5; ++n) stations << station(QStringLiteral("Station %1").arg(n), site.base() + QStringLiteral("/%1.mp3").arg(n));
    stations << station(QStringLiteral("Good"), site.base() + QStringLiteral("/a.mp3"));
    ASSERT_TRUE(catalogue.addStations(stations));
    const QString good = catalogue.byAddress(site.base() + QStringLiteral("/a.mp3"))->slug;
    const QString old = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600).toString(Qt::ISODate);
    const QString recent = QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate);
    // Dead two hours ago: due; dead ten minutes ago or ok two hours ago: not yet.
    const std::vector<std::pair<QString, QString>> health = {
        {catalogue.byAddress(site.base() + "/0.mp3")->slug, "dead " + old},
        {catalogue.byAddress(site.base() + "/1.mp3")->slug, "dead " + recent},
        {catalogue.byAddress(site.base() + "/2.mp3")->slug, "ok " + old},
        {catalogue.byAddress(site.base() + "/3.mp3")->slug, "check"},
        {catalogue.byAddress(site.base() + "/4.mp3")->slug, "ok " + recent},
        {good, "dead " + recent},
    };
    for (const auto& [slug, h] : health) ASSERT_TRUE(catalogue.setHealth(slug, h));
    QStringList due;
    for (const Station& s : catalogue.dueForCheck(QDateTime::currentDateTimeUtc().addSecs(-24 * 3600).toString(Qt::ISODate),
                                                  QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate), 10))
        due << s.slug;
    EXPECT_EQ(due, (QStringList{health[3].first, health[0].first}));

    // The due ones are taken; the host is busy with the first, and the report goes before the second.
    HealthChecker::Options options;
    options.hostGapMs = 50;
    HealthChecker checker(catalogue, options);
    QStringList started;
    QObject::connect(&checker, &HealthChecker::checkStarted, [&](const QString& slug) { started << slug; });
    checker.start();
    EXPECT_EQ(started, QStringList{due.value(0)});
    EXPECT_EQ(checker.queue(), QStringList{due.value(1)});
    EXPECT_FALSE(checker.checkNow(QStringLiteral("no-such-station")));
    EXPECT_TRUE(checker.checkNow(good));
    EXPECT_EQ(checker.queue(), (QStringList{good, due.value(1)}));
    EXPECT_TRUE(waitFor([&] { return catalogue.bySlug(good)->health.startsWith(QLatin1String("ok ")); }, 10000));
    EXPECT_EQ(started.value(1), good);
}

TEST(StreamProbeSniff, TellsAudioFromOtherBytes)
{
    const QByteArray mp3 = StandInStation::mp3Frames(3);
    QByteArray adts(200, '\0');
    adts[0] = char(0xFF), adts[1] = char(0xF1), adts[2] = char(0x50), adts[3] = char(0x80), adts[4] = char(0x0C), adts[5] = char(0x9F);
    adts[100] = char(0xFF), adts[101] = char(0xF1);
    const std::vector<std::tuple<const char*, QByteArray, bool>> rows = {
        {"mp3 frames", mp3, true},
        {"mp3 joined mid-frame", mp3.mid(200), true},
        {"id3 tag", QByteArray("ID3\x04") + QByteArray(100, '\0'), true},
        {"ogg", QByteArray("OggS\0\x02", 6), true},
        {"adts", adts, true},
        {"html", QByteArray("<!DOCTYPE html><html><body>hello</body></html>").repeated(50), false},
        {"zeros", QByteArray(4096, '\0'), false},
        {"one lone mp3 header", mp3.left(4) + QByteArray(3000, '\0'), false},
        {"empty", QByteArray(), false},
    };
    for (const auto& [name, bytes, audio] : rows) EXPECT_EQ(StreamProbe::looksLikeAudio(bytes), audio) << name;
}

} // namespace
