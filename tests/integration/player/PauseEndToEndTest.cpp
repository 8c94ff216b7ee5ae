// SPDX-License-Identifier: GPL-3.0-or-later
// Pausing live radio in the real player: a station whose tone tells its own second (the
// frequency is 200 + 50 * (second mod 24) Hz), heard from a PulseAudio null sink's monitor.
// Paused, the sound stops and the station keeps coming to disk; played again, it goes on
// with the very second that followed the pause; the title follows the sound, not the
// station; Live goes back to what the station sends now.
#include "tests/integration/player/PlayerDriver.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>

namespace {

const QString kWorldState = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_STATE"));
const QString kWorldScript = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_SCRIPT"));
const QString kMount = QStringLiteral("/streams/tone.mp3");
constexpr int kCycle = 24;          // seconds before the tone repeats
constexpr int kRate = 8000;         // of what is read from the monitor
constexpr int kWindow = kRate / 5;  // 200 ms to count a frequency in
constexpr int kHop = kRate / 20;    // one reading every 50 ms

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool waitUntil(const std::function<bool()>& done, int ms) { return PlayerDriver::waitUntil(done, ms); }

QString worldValue(const QString& file, const QString& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1).remove(QLatin1Char('\''));
    }
    return {};
}

// What the sink plays, read from its monitor: which second of the tone is heard when.
class Monitor {
public:
    bool start(const QString& source)
    {
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] { take(); });
        m_parec.start(QStringLiteral("parec"), {QStringLiteral("-d"), source, QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                      QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--latency-msec=20")});
        return m_parec.waitForStarted(5000);
    }
    void stop()
    {
        m_parec.kill();
        m_parec.waitForFinished(3000);
    }
    struct Reading {
        double at;   // the window's middle
        int second;  // of the cycle, -1 for silence or no clear tone
    };
    const QList<Reading>& readings() const { return m_readings; }
    // The second heard at time t (the newest reading at or before it), -2 when none.
    int heardAt(double t) const
    {
        for (qsizetype i = m_readings.size() - 1; i >= 0; --i)
            if (m_readings[i].at <= t) return m_readings[i].second;
        return -2;
    }
    // The last second heard steadily (two readings alike) at or before t; -1 when none.
    int lastHeard(double t) const
    {
        for (qsizetype i = m_readings.size() - 1; i > 0; --i)
            if (m_readings[i].at <= t && m_readings[i].second >= 0 && m_readings[i - 1].second == m_readings[i].second)
                return m_readings[i].second;
        return -1;
    }
    // The first second heard steadily (three readings alike) after t; -1 when none.
    int firstHeard(double t) const
    {
        for (qsizetype i = 0; i + 2 < m_readings.size(); ++i)
            if (m_readings[i].at > t && m_readings[i].second >= 0 && m_readings[i + 1].second == m_readings[i].second
                && m_readings[i + 2].second == m_readings[i].second)
                return m_readings[i].second;
        return -1;
    }
    // Where the tone's seconds change, between from and to: the time each began. A change
    // is two runs of a steady second (150 ms at least) with at most 150 ms of no clear tone
    // between them (the click where the frequency jumps).
    QList<QPair<double, int>> changes(double from, double to) const
    {
        struct Run {
            double first, last;
            int second;
            int length;
        };
        QList<Run> runs;
        for (const Reading& r : m_readings) {
            if (r.at < from || r.at > to || r.second < 0) continue;
            if (!runs.isEmpty() && runs.last().second == r.second && r.at - runs.last().last < 0.075) {
                runs.last().last = r.at;
                ++runs.last().length;
            } else {
                runs.append({r.at, r.at, r.second, 1});
            }
        }
        QList<QPair<double, int>> out;
        for (qsizetype i = 1; i < runs.size(); ++i) {
            const Run& a = runs[i - 1];
            const Run& b = runs[i];
            if (a.length < 3 || b.length < 3 || b.first - a.last > 0.2) continue;
            out.append({(a.last + b.first) / 2, b.second});
        }
        return out;
    }

private:
    void take()
    {
        const double arrived = now();
        const QByteArray raw = m_parec.readAllStandardOutput();
        const qsizetype n = raw.size() / 2;
        const auto* s = reinterpret_cast<const qint16*>(raw.constData());
        for (qsizetype i = 0; i < n; ++i) m_samples.append(s[i]);
        // The last sample is the one that just arrived.
        m_endTime = arrived;
        while (m_next + kWindow <= m_samples.size()) {
            const double middle = m_endTime - double(m_samples.size() - (m_next + kWindow / 2)) / kRate;
            m_readings.append({middle, secondOf(m_next)});
            m_next += kHop;
        }
        // Keep what the next windows need.
        if (m_next > kRate) {
            m_samples.remove(0, m_next);
            m_next = 0;
        }
    }
    int secondOf(qsizetype from) const
    {
        int crossings = 0;
        // Loud all through: a window where the sound starts or stops tells no frequency.
        double energy[4] = {};
        for (qsizetype i = from; i < from + kWindow; ++i) {
            energy[(i - from) * 4 / kWindow] += double(m_samples[i]) * m_samples[i];
            if (i > from && m_samples[i - 1] < 0 && m_samples[i] >= 0) ++crossings;
        }
        for (const double e : energy)
            if (std::sqrt(e / (kWindow / 4)) < 500) return -1;
        const double hz = crossings * double(kRate) / kWindow;
        const double k = (hz - 200) / 50;
        const long nearest = std::lround(k);
        if (nearest < 0 || nearest >= kCycle || std::abs(k - nearest) > 0.3) return -1;
        return static_cast<int>(nearest);
    }

    QProcess m_parec;
    QList<qint16> m_samples;
    qsizetype m_next = 0;
    double m_endTime = 0;
    QList<Reading> m_readings;
};

// The station's own time as heard: each clean change of second from `from` on, numbered
// on from the first (a second further is one on, across a pause too).
struct Timeline {
    struct Change {
        double at;      // heard then
        double place;   // the station's second that began there
    };
    QList<Change> changes;
    Timeline(const Monitor& monitor, double from, double to)
    {
        double place = 0;
        int second = -1;
        for (const auto& [at, s] : monitor.changes(from, to)) {
            place = second < 0 ? 0 : place + (s - second + kCycle) % kCycle;
            second = s;
            changes.append({at, place});
        }
    }
    // The station's time heard at t (from the newest change before it).
    std::optional<double> placeAt(double t) const
    {
        for (qsizetype i = changes.size() - 1; i >= 0; --i)
            if (changes[i].at <= t) return changes[i].place + (t - changes[i].at);
        return std::nullopt;
    }
    // When the sound of the station's time 0 would have been heard, from the changes
    // between from and to: the lag of the sound, as the changes there tell it.
    std::optional<double> offset(double from, double to) const
    {
        for (qsizetype i = changes.size() - 1; i >= 0; --i)
            if (changes[i].at >= from && changes[i].at <= to) return changes[i].at - changes[i].place;
        return std::nullopt;
    }
};

class PauseEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(kWorldState.isEmpty());
        pauseSeconds = qEnvironmentVariableIsSet("VELMORIA_TEST_PAUSE_SECONDS")
                           ? qEnvironmentVariableIntValue("VELMORIA_TEST_PAUSE_SECONDS") : 60;
        ASSERT_TRUE(pulseDir.isValid());
        // A sound server of our own, with one null sink.
        const QString socket = pulseDir.path() + QStringLiteral("/native");
        pulse.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), pulseDir.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), pulseDir.path());
        pulse.setProcessEnvironment(env);
        pulse.start(QStringLiteral("pulseaudio"), {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
            QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
            QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=pause_test rate=48000 channels=2"),
            QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
            QStringLiteral("-L"), QStringLiteral("module-always-sink")});
        ASSERT_TRUE(pulse.waitForStarted(5000));
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        qputenv("VELMORIA_AO", "pulse");
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socket); }, 10000)) << pulse.readAll().constData();
        ASSERT_TRUE(monitor.start(QStringLiteral("pause_test.monitor")));

        // The station: its tone's frequency tells the second it was made in.
        const QString port = worldValue(kWorldState + QStringLiteral("/world.env"), QStringLiteral("PORT"));
        const QString password = worldValue(kWorldState + QStringLiteral("/credentials"), QStringLiteral("SOURCE_PASSWORD"));
        ASSERT_FALSE(port.isEmpty());
        ASSERT_FALSE(password.isEmpty());
        feeder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        feeder.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-nostdin"), QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*(200+50*mod(floor(t),%1))*t)':s=44100:d=900").arg(kCycle),
            QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("320k"),
            QStringLiteral("-write_xing"), QStringLiteral("0"), QStringLiteral("-content_type"), QStringLiteral("audio/mpeg"),
            QStringLiteral("-f"), QStringLiteral("mp3"),
            QStringLiteral("icecast://source:%1@127.0.0.1:%2%3").arg(password, port, kMount)});
        ASSERT_TRUE(feeder.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return PlayerDriver::listeners(QStringLiteral("127.0.0.1:") + port, kMount) >= 0; }, 15000));
        ASSERT_TRUE(setTitle(QStringLiteral("Tone - Before")));
        // A crashed run's leftovers in the cache folder.
        QDir().mkpath(timeshift());
        QFile leftover(timeshift() + QStringLiteral("/spool-leftover"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write(QByteArray(4096, 'x'));
    }
    void TearDown() override
    {
        monitor.stop();
        feeder.kill();
        feeder.waitForFinished(5000);
        pulse.kill();
        pulse.waitForFinished(5000);
    }
    static QString timeshift()
    {
        return QString::fromUtf8(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/velmoria/timeshift");
    }
    static QStringList spools() { return QDir(timeshift()).entryList(QDir::Files); }
    bool setTitle(const QString& text)
    {
        return QProcess::execute(QStringLiteral("bash"), {kWorldScript, QStringLiteral("title"), kWorldState, kMount, text}) == 0;
    }
    // Sets a title; the time it was set.
    double titleNow(const QString& text)
    {
        const double before = now();
        EXPECT_TRUE(setTitle(text));
        return (before + now()) / 2;
    }
    // Runs the window until the title told is text; when that happened.
    std::optional<double> shownAt(PlayerDriver& p, const QString& text, int ms)
    {
        double at = 0;
        if (!waitUntil([&] {
                if (p.media().getItemInfo(QStringLiteral("title")) != text) return false;
                at = now();
                return true;
            }, ms))
            return std::nullopt;
        return at;
    }
    void run(int ms) { waitUntil([] { return false; }, ms); }

    int pauseSeconds = 60;
    QTemporaryDir pulseDir;
    QProcess pulse;
    QProcess feeder;
    Monitor monitor;
};

TEST_F(PauseEndToEnd, GoesOnWithTheSecondThatFollowedThePauseAndTheTitleFollowsTheSound)
{
    PlayerDriver p;
    ASSERT_FALSE(p.status.has_value());
    // At start-up nothing of an earlier run is kept.
    EXPECT_TRUE(spools().isEmpty());

    p.window().playback.wmp_Play(QStringLiteral("tone.mp3"));
    ASSERT_TRUE(waitUntil([&] { return p.media().playState() == 3; }, 20000)) << p.media().status().toStdString();
    ASSERT_TRUE(shownAt(p, QStringLiteral("Tone - Before"), 10000));
    run(3000);
    const double playFrom = now() - 2.5;
    ASSERT_GE(monitor.lastHeard(now()), 0) << "no tone heard";

    // A change while playing: where in the station's time it is heard.
    const double set0 = titleNow(QStringLiteral("Tone - Playing"));
    const auto shown0 = shownAt(p, QStringLiteral("Tone - Playing"), 10000);
    ASSERT_TRUE(shown0);
    run(2500);

    // Space on the window pauses.
    const double pausedAt = now();
    QTest::keyClick(&p.window(), Qt::Key_Space);
    EXPECT_EQ(p.media().playState(), 2);
    EXPECT_EQ(p.media().status().toStdString(), "Paused");
    run(1000);
    const int lastBeforePause = monitor.lastHeard(pausedAt);
    ASSERT_GE(lastBeforePause, 0);
    EXPECT_EQ(monitor.heardAt(now()), -1) << "still sounding while paused";
    // The menu says so.
    p.window().livePause.SyncMenu();
    EXPECT_TRUE(p.window().livePause.mnuPause->isChecked());
    EXPECT_TRUE(p.window().livePause.mnuLive->isEnabled());

    // The station changes its title meanwhile: nobody hears it yet.
    run(2000);
    const double set1 = titleNow(QStringLiteral("Tone - Paused"));
    run(pauseSeconds * 1000 - 3000 - 2000);
    EXPECT_EQ(p.media().getItemInfo(QStringLiteral("title")).toStdString(), "Tone - Playing");
    EXPECT_EQ(monitor.heardAt(now()), -1);
    // The station kept coming, to disk in the cache folder.
    const QStringList kept = spools();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_GT(QFileInfo(timeshift() + QLatin1Char('/') + kept[0]).size(), (pauseSeconds - 5) * 320000 / 8 * 9 / 10);

    // Space again: on from where it stopped.
    const double resumedAt = now();
    QTest::keyClick(&p.window(), Qt::Key_Space);
    EXPECT_EQ(p.media().playState(), 3);
    const auto shown1 = shownAt(p, QStringLiteral("Tone - Paused"), 20000);
    ASSERT_TRUE(shown1);
    run(2500);

    // The first second heard is the one that was playing when the pause came (or the next,
    // had the pause come at its very end): not the station's second of now.
    const int firstAfter = monitor.firstHeard(resumedAt);
    EXPECT_TRUE(firstAfter == lastBeforePause || firstAfter == (lastBeforePause + 1) % kCycle)
        << "paused in second " << lastBeforePause << ", went on in " << firstAfter;

    // Counted in the station's own time, the sound went on where it stopped: the lag grew
    // by the pause exactly.
    const Timeline heard(monitor, playFrom, now());
    // VELMORIA_TEST_DUMP=1: what was heard when, to look at a failure.
    if (qEnvironmentVariableIsSet("VELMORIA_TEST_DUMP")) {
        for (const auto& r : monitor.readings()) fprintf(stderr, "R %.3f %d\n", r.at - playFrom, r.second);
        for (const auto& c : heard.changes) fprintf(stderr, "C %.3f %.0f\n", c.at - playFrom, c.place);
        fprintf(stderr, "paused %.3f resumed %.3f shown0 %.3f shown1 %.3f set0 %.3f set1 %.3f\n", pausedAt - playFrom,
                resumedAt - playFrom, *shown0 - playFrom, *shown1 - playFrom, set0 - playFrom, set1 - playFrom);
    }
    const auto lagBefore = heard.offset(playFrom, pausedAt);
    const auto lagAfter = heard.offset(resumedAt, now());
    ASSERT_TRUE(lagBefore && lagAfter);
    EXPECT_NEAR(*lagAfter - *lagBefore, resumedAt - pausedAt, 0.3);
    // Both titles are heard where the station set them (each lands at the station's next
    // metadata point, within 0.4 s at 320 kbit/s; told within half a second of the sound).
    const auto place0 = heard.placeAt(*shown0);
    const auto place1 = heard.placeAt(*shown1);
    ASSERT_TRUE(place0 && place1);
    const double stationGap = set1 - set0;
    EXPECT_NEAR(*place1 - *place0, stationGap, 0.9)
        << "titles set " << stationGap << " s apart were told " << *place1 - *place0 << " s apart in what was heard";

    // Live: what the station sends now, with about the lag from before the pause.
    p.window().livePause.SyncMenu();
    ASSERT_TRUE(p.window().livePause.mnuLive->isEnabled());
    p.window().livePause.mnuLive->trigger();
    EXPECT_FALSE(p.media().behindLive());
    const double liveAt = now();
    run(4000);
    const auto liveChanges = monitor.changes(liveAt + 0.5, now());
    ASSERT_FALSE(liveChanges.isEmpty());
    const auto& [liveChangeAt, liveSecond] = liveChanges.last();
    // Seconds heard from the start of the timeline: the second the station sends now.
    const int expected = static_cast<int>(std::lround(liveChangeAt - *lagBefore) + heard.changes.first().place) % kCycle;
    const int first = monitor.changes(playFrom, now()).first().second;
    const int station = (first + expected) % kCycle;
    const int apart = ((liveSecond - station) % kCycle + kCycle + kCycle / 2) % kCycle - kCycle / 2;
    EXPECT_LE(std::abs(apart), 2) << "live heard second " << liveSecond << ", the station's " << station;
    EXPECT_TRUE(spools().isEmpty());

    // Paused again and stopped: the cache goes with the stream.
    QTest::keyClick(&p.window(), Qt::Key_Space);
    EXPECT_EQ(p.media().playState(), 2);
    run(1500);
    EXPECT_EQ(spools().size(), 1);
    p.pressStop();
    EXPECT_TRUE(waitUntil([&] { return spools().isEmpty(); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(timeshift() + QStringLiteral("/spool-leftover")));
}

} // namespace
