// The real mediaplayer.so against faults of the outside world: a live stream whose
// server goes away and comes back, and no sound server at all.
#include "platform/IMediaPlayer.h"
#include "platform/linux/mediaplayer/MediaPlayerLoader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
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
    QTemporaryDir pulse;
    qputenv("VELMORIA_AO", "pulse");
    qputenv("PULSE_SERVER", QFile::encodeName("unix:" + pulse.path() + "/native"));
    qputenv("PULSE_COOKIE", QFile::encodeName(pulse.path() + "/cookie"));
    open();
    qputenv("VELMORIA_AO", "null");
    ASSERT_TRUE(player->setURL(qEnvironmentVariable("VELMORIA_TEST_WORLD") + "/streams/radio1.mp3"));
    ASSERT_TRUE(waitFor([&] { return player->playState() == 3; }, 20000)) << player->status().toStdString();
    EXPECT_EQ(player->status(), "Playing (no audio output could be opened)");
    EXPECT_TRUE(holdsFor([&] { return player->playState() == 3; }, 2000));

    // The sound server starts; the next stream uses it.
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", pulse.path());
    env.insert("PULSE_RUNTIME_PATH", pulse.path());
    server.setProcessEnvironment(env);
    server.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                                "-L", "module-null-sink sink_name=test", "-L",
                                "module-native-protocol-unix socket=" + pulse.path() + "/native auth-anonymous=1"});
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pulse.path() + "/native"); }, 10000));
    ASSERT_TRUE(player->setURL(qEnvironmentVariable("VELMORIA_TEST_WORLD") + "/streams/radio1.mp3"));
    EXPECT_TRUE(waitFor([&] { return player->status() == "Playing"; }, 20000)) << player->status().toStdString();
    player.reset();
    server.terminate();
    server.waitForFinished(10000);
    qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_COOKIE");
}

} // namespace
