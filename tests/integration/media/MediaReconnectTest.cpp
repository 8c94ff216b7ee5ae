// SPDX-License-Identifier: GPL-3.0-or-later
// The real mediaplayer.so against faults of the outside world: a live stream whose
// server goes away and comes back, and no sound server at all.
#include "platform/IMediaPlayer.h"
#include "platform/linux/mediaplayer/MediaPlayerLoader.h"
#include "tests/integration/media/PrivatePulse.h"
#include "tests/integration/media/RepeatFinder.h"
#include "tests/integration/media/StreamCutter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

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

// Holds for the whole time, or says when it stopped holding.
bool holdsFor(const std::function<bool()>& condition, int ms)
{
    return !waitFor([&] { return !condition(); }, ms);
}

struct Sink : IMediaPlayerEvents {
    QList<int> states;
    void PlayStateChange(int s) override { states << s; }
    void MouseMove(int, int, double, double) override {}
    void MouseUp(int, int, double, double) override {}
};

// A list server of this test's own, to take away and bring back.
class PrivateWorld {
public:
    PrivateWorld() : m_port(QString::number(VELMORIA_RECONNECT_WORLD_PORT)) {}
    ~PrivateWorld() { run("stop", {}); }
    bool start() { return run("start", {m_port}); }
    bool stop() { return run("stop", {}); }
    QString radio() const { return "http://127.0.0.1:" + m_port + "/streams/radio1.mp3"; }

private:
    bool run(const QString& verb, const QStringList& more)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORIA_WORLD_TITLES", "static");
        p.setProcessEnvironment(env);
        p.start("bash", QStringList{VELMORIA_LISTSERVER_SCRIPT, verb, m_state.path()} + more);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QTemporaryDir m_state;
    QString m_port;
};

class MediaFaultTest : public ::testing::Test {
protected:
    void open()
    {
        window = std::make_unique<QWidget>();
        window->resize(320, 240);
        player.reset(loader.create(window.get()));
        ASSERT_NE(player, nullptr);
        player->setEventSink(&sink);
        player->setAutoStart(true);
        window->show();
    }
    // The world's radio, playing in a new control.
    void playRadio(PrivateWorld& world)
    {
        ASSERT_TRUE(world.start());
        open();
        ASSERT_TRUE(player->setURL(world.radio()));
        ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
    }
    void TearDown() override
    {
        player.reset();
        window.reset();
    }
    MediaPlayerLoader loader{qEnvironmentVariable("VELMORIA_SYSTEM_DIR")};
    std::unique_ptr<QWidget> window;
    std::unique_ptr<IMediaPlayer> player;
    Sink sink;
};

TEST_F(MediaFaultTest, ALiveStreamWhoseServerRestartsPlaysOnBySelf)
{
    PrivateWorld world;
    playRadio(world);
    if (HasFatalFailure()) return;

    // The server goes: the control says it reconnects, never that it stopped.
    ASSERT_TRUE(world.stop());
    ASSERT_TRUE(waitFor([&] { return player->playState() != 3; }, 15000));
    EXPECT_EQ(player->playState(), 6);
    EXPECT_EQ(player->status(), "Reconnecting...");
    EXPECT_TRUE(holdsFor([&] { return player->playState() == 6 && player->status() == "Reconnecting..."; }, 12000))
        << player->playState() << " " << player->status().toStdString();
    EXPECT_FALSE(sink.states.contains(1));

    // It comes back: sound again without anyone asking.
    QElapsedTimer restart;
    restart.start();
    ASSERT_TRUE(world.start());
    const qint64 live = restart.elapsed();
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 15000)) << player->status().toStdString();
    std::printf("reconnect: server restarted in %.2f s (channels live), sound again %.2f s after that\n",
                live / 1000.0, (restart.elapsed() - live) / 1000.0);
    EXPECT_EQ(player->status(), "Playing");
    EXPECT_FALSE(sink.states.contains(1));

    // Dropped again and stopped meanwhile: the stop holds, no try brings it back.
    ASSERT_TRUE(world.stop());
    ASSERT_TRUE(waitFor([&] { return player->status() == "Reconnecting..."; }, 15000));
    player->stop();
    EXPECT_EQ(player->playState(), 1);
    ASSERT_TRUE(world.start());
    EXPECT_TRUE(holdsFor([&] { return player->playState() == 1; }, 5000)) << player->status().toStdString();
}

// The server gone for good: two minutes of tries, saying so all along, and only then the
// stopped state that brings the logo back.
TEST_F(MediaFaultTest, AServerGoneForGoodStopsOnlyAfterTwoMinutesOfTries)
{
    PrivateWorld world;
    playRadio(world);
    if (HasFatalFailure()) return;
    QElapsedTimer gone;
    gone.start();
    ASSERT_TRUE(world.stop());
    ASSERT_TRUE(waitFor([&] { return player->playState() == 6; }, 15000)) << player->playState();
    EXPECT_TRUE(holdsFor([&] { return player->playState() == 6 && player->status() == "Reconnecting..."; },
                         static_cast<int>(115000 - gone.elapsed())))
        << player->playState() << " " << player->status().toStdString();
    EXPECT_FALSE(sink.states.contains(1));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 1; }, 40000)) << player->status().toStdString();
    std::printf("gone for good: stopped %.1f s after the server went\n", gone.elapsed() / 1000.0);
    EXPECT_GE(gone.elapsed(), 115000);
    EXPECT_NE(player->status(), "Reconnecting...");
}

TEST_F(MediaFaultTest, ANewAddressEndsTheReconnecting)
{
    PrivateWorld world;
    playRadio(world);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(world.stop());
    ASSERT_TRUE(waitFor([&] { return player->status() == "Reconnecting..."; }, 15000));
    // A server that refuses for good at once: the new address fails as any would.
    ASSERT_TRUE(player->setURL("http://127.0.0.1:1/streams/none.mp3"));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 1; }, 15000)) << player->status().toStdString();
    EXPECT_EQ(player->status(), "Unable to connect to the stream");
    EXPECT_TRUE(holdsFor([&] { return player->playState() == 1; }, 3000));
}

TEST_F(MediaFaultTest, NoSoundServerPlaysOnSilentlyAndUsesItOnceItIsThere)
{
    PrivatePulse pulse;
    qputenv("VELMORIA_AO", "pulse");
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + pulse.socket()));
    qputenv("PULSE_COOKIE", QFile::encodeName(pulse.cookie()));
    open();
    qputenv("VELMORIA_AO", "null");
    ASSERT_TRUE(player->setURL(qEnvironmentVariable("VELMORIA_TEST_WORLD") + "/streams/radio1.mp3"));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
    EXPECT_EQ(player->status(), "Playing (no audio output could be opened)");
    EXPECT_TRUE(holdsFor([&] { return player->playState() == 3; }, 2000));

    // The sound server starts; the next stream uses it.
    ASSERT_TRUE(pulse.start());
    ASSERT_TRUE(player->setURL(qEnvironmentVariable("VELMORIA_TEST_WORLD") + "/streams/radio1.mp3"));
    EXPECT_TRUE(waitFor([&] { return player->status() == "Playing"; }, 20000)) << player->status().toStdString();
    player.reset();
    qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_COOKIE");
}

// The finder of repeated audio used below must see a repeat where there is one.
TEST(RepeatFinder, FindsACopiedStretchAndNothingInFreshNoise)
{
    QByteArray noise(PrivatePulse::kRate * 4 * 6, Qt::Uninitialized);
    std::uint32_t seed = 12345;
    for (char& c : noise) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    EXPECT_EQ(repeatedSeconds(noise, PrivatePulse::kRate, 5.0), 0.0);
    // One second heard again two seconds later, not aligned to any block.
    QByteArray twice = noise.left(PrivatePulse::kRate * 4 * 3 + 4 * 333);
    twice += noise.mid(PrivatePulse::kRate * 4 * 1, PrivatePulse::kRate * 4);
    twice += noise.mid(PrivatePulse::kRate * 4 * 3);
    const double seconds = repeatedSeconds(twice, PrivatePulse::kRate, 5.0);
    EXPECT_GT(seconds, 0.9);
    EXPECT_LT(seconds, 1.01);
    // Beyond the lag looked at, a repeat is the music's own.
    EXPECT_EQ(repeatedSeconds(twice, PrivatePulse::kRate, 1.5), 0.0);
}

// The line to the server drops while the server plays on: the control comes back by
// itself and does not play again what the listener already heard from the burst a server
// sends every new listener. The first time the listener had the whole burst ahead of it;
// the second time it had joined a station that had just started, with little of a burst,
// so the burst after the drop is mostly audio it already heard.
TEST_F(MediaFaultTest, ADroppedLineComesBackWithoutPlayingHeardAudioAgain)
{
    PrivatePulse pulse;
    ASSERT_TRUE(pulse.start());
    ASSERT_TRUE(pulse.record());
    qputenv("VELMORIA_AO", "pulse");
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + pulse.socket()));
    qputenv("PULSE_COOKIE", QFile::encodeName(pulse.cookie()));
    const QUrl world(qEnvironmentVariable("VELMORIA_TEST_WORLD"));
    StreamCutter cutter(world.host(), static_cast<quint16>(world.port()));
    ASSERT_TRUE(cutter.listen());
    open();
    qputenv("VELMORIA_AO", "null");
    const QString radio = QString("http://127.0.0.1:%1/streams/radio1.mp3").arg(cutter.port());
    ASSERT_TRUE(player->setURL(radio));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
    QTest::qWait(4000);

    auto dropAndComeBack = [&](const char* what) {
        QElapsedTimer cut;
        cut.start();
        cutter.cut();
        ASSERT_TRUE(waitFor([&] { return player->status() == "Reconnecting..."; }, 15000))
            << player->status().toStdString();
        const qint64 noticed = cut.elapsed();
        ASSERT_TRUE(waitFor([&] { return player->playState() == 3 && player->status() == "Playing"; }, 15000))
            << player->status().toStdString();
        std::printf("%s: the end noticed %.2f s after the cut, sound again %.2f s after the cut\n", what,
                    noticed / 1000.0, cut.elapsed() / 1000.0);
    };
    dropAndComeBack("full burst");
    if (HasFatalFailure()) return;
    QTest::qWait(3000);

    // Half a second of audio ahead at the start: 56 KB of the 64 KB burst (128 kbit/s) withheld.
    cutter.starveNext(56 * 1024);
    ASSERT_TRUE(player->setURL(radio));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
    QTest::qWait(4000);
    dropAndComeBack("little burst");
    if (HasFatalFailure()) return;
    QTest::qWait(5000);
    EXPECT_FALSE(sink.states.contains(1));
    player.reset();
    QTest::qWait(300);
    qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_COOKIE");

    const QByteArray& heard = pulse.samples();
    ASSERT_GT(heard.size(), PrivatePulse::kRate * 4 * 15) << "the sink played less than fifteen seconds";
    // The loop of the test station repeats after 8 s; a burst is at most 4 s.
    const double repeated = repeatedSeconds(heard, PrivatePulse::kRate, 6.0);
    std::printf("dropped line: %.3f s of audio heard twice in %.1f s\n", repeated,
                heard.size() / (4.0 * PrivatePulse::kRate));
    EXPECT_LE(repeated, 0.15);
}

} // namespace
