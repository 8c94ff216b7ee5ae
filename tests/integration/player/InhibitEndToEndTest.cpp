// SPDX-License-Identifier: GPL-3.0-or-later
// The real player keeps the session awake while a stream plays, seen from a private bus
// (dbus-daemon started here) with a stand-in of logind, or of the desktop portal, written
// here: the lock is taken when a channel clicked in the player plays, let go when it is
// stopped, taken again when it plays again, and gone with a killed player; and the lock's
// own object in this process, against answers that come too late.
#include "player/inhibit/SessionInhibitor.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Our end of a lock handed out: the player's end is closed once it reads as end of file.
bool peerClosed(int ours)
{
    pollfd p{ours, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char c;
    return ::recv(ours, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

struct Lock {
    QStringList args;   // what, who, why, mode; or window, flags, reason
    QString caller;     // the unique bus name that asked
    int ours = -1;      // logind: our end of the socket pair handed out
    QString handle;     // portal: the request object
    bool closedByCall = false;
};

// logind's manager: Inhibit hands out one end of a socket pair and keeps the other.
class LoginManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    std::vector<Lock> locks;
    bool holdAnswers = false;              // answer only when answerHeld() is called
    std::vector<QDBusMessage> heldAnswers;
    void answerHeld()
    {
        for (const QDBusMessage& answer : heldAnswers) QDBusConnection(QStringLiteral("stand-in")).send(answer);
        heldAnswers.clear();
    }
    ~LoginManager() override
    {
        for (const Lock& l : locks) ::close(l.ours);
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {};
        locks.push_back(Lock{{what, who, why, mode}, message().service(), pair[0], {}, false});
        QDBusUnixFileDescriptor theirs(pair[1]);   // a copy; the reply carries it away
        ::close(pair[1]);
        if (holdAnswers) {
            setDelayedReply(true);
            heldAnswers.push_back(message().createReply(QVariant::fromValue(theirs)));
            return {};
        }
        return theirs;
    }
};

// The desktop portal's Inhibit: a request object per lock, closed by its Close or by the
// caller leaving the bus.
class PortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit PortalRequest(Lock& lock) : m_lock(lock) {}
public slots:
    void Close() { m_lock.closedByCall = true; }

private:
    Lock& m_lock;
};

class PortalInhibit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit PortalInhibit(QDBusConnection bus) : m_bus(bus) { locks.reserve(16); }
    std::vector<Lock> locks;

public slots:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options)
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1").arg(locks.size() + 1);
        locks.push_back(Lock{{window, QString::number(flags), options.value(QStringLiteral("reason")).toString()},
                             message().service(), -1, path, false});
        auto* request = new PortalRequest(locks.back());
        request->setParent(this);
        m_bus.registerObject(path, request, QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};

class InhibitEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        daemon.start();
        ASSERT_TRUE(daemon.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine(); }, 5000)) << "the bus gives no address";
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("stand-in")));
        ASSERT_TRUE(bus->isConnected());
    }
    void TearDown() override
    {
        if (player.state() != QProcess::NotRunning) {
            player.kill();
            player.waitForFinished(5000);
        }
        if (bus) QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) daemon.kill();
    }

    // The real player on the private bus, as the user's session and for the lock.
    void startPlayer(const QString& name)
    {
        const QString home = QDir::currentPath() + QLatin1Char('/') + name;
        QDir(home).removeRecursively();
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORIA_INHIBIT_BUS"), address);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        for (const char* dir : {"CONFIG", "DATA", "CACHE", "STATE", "RUNTIME"})
            env.insert(QStringLiteral("XDG_%1_%2").arg(QString::fromLatin1(dir), QString::fromLatin1(qstrcmp(dir, "RUNTIME") ? "HOME" : "DIR")),
                       home + QLatin1Char('/') + QString::fromLatin1(dir).toLower());
        env.insert(QStringLiteral("VELMORIA_HKCU_DIR"), home + QStringLiteral("/hkcu"));
        env.insert(QStringLiteral("VELMORIA_HKLM_DIR"), home + QStringLiteral("/hklm"));
        player.setProcessEnvironment(env);
        player.setProgram(qEnvironmentVariable("VELMORIA_TEST_PLAYER"));
        player.setStandardOutputFile(home + QStringLiteral("/out.log"));
        player.setStandardErrorFile(home + QStringLiteral("/err.log"));
        player.start();
        ASSERT_TRUE(player.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return bus->interface()->isServiceRegistered(kMpris).value(); }, 30000))
            << "the player is not on the bus";
    }

    QString playbackStatus()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(kMpris, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
        const QDBusMessage reply = bus->call(get, QDBus::Block, 5000);
        return reply.arguments().isEmpty() ? QString() : reply.arguments().at(0).value<QDBusVariant>().variant().toString();
    }
    void mpris(const char* method)
    {
        bus->call(QDBusMessage::createMethodCall(kMpris, kPath, QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                 QString::fromLatin1(method)), QDBus::Block, 5000);
    }
    static QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // A person clicks "Canada - Maple Classics" where the demo page shows it, once the
    // list has been asked for; again while it does not play yet.
    bool clickChannel()
    {
        const QString window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                               QStringLiteral("--name"), QStringLiteral("^Velmoria - Rare KLX Player$")})
                                   .section(u'\n', 0, 0);
        if (window.isEmpty()) return false;
        return waitUntil([&] {
            run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                           QString::fromLatin1(qgetenv("VELMORIA_LINK_X").isEmpty() ? "640" : qgetenv("VELMORIA_LINK_X")),
                                           QString::fromLatin1(qgetenv("VELMORIA_LINK_Y").isEmpty() ? "219" : qgetenv("VELMORIA_LINK_Y")),
                                           QStringLiteral("click"), QStringLiteral("1")});
            return waitUntil([&] { return playbackStatus() == QLatin1String("Playing"); }, 4000);
        }, 45000);
    }

    const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2.velmoria");
    const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> bus;
    QProcess player;
};

TEST_F(InhibitEndToEnd, LogindsLockIsHeldWhilePlayingAndGoesOnStopAndWithAKilledPlayer)
{
    LoginManager logind;
    ASSERT_TRUE(bus->registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus->registerService(QStringLiteral("org.freedesktop.login1")));
    startPlayer(QStringLiteral("inhibit-logind"));
    EXPECT_TRUE(logind.locks.empty()) << "nothing plays yet";

    ASSERT_TRUE(clickChannel()) << "the clicked channel does not play";
    ASSERT_TRUE(waitUntil([&] { return logind.locks.size() == 1; }, 10000)) << "no lock taken";
    const Lock first = logind.locks[0];
    EXPECT_EQ(first.args, (QStringList{"sleep:idle", "Velmoria", "Playing Maple Classics", "block"}));
    waitUntil([] { return false; }, 1000);
    EXPECT_FALSE(peerClosed(first.ours)) << "the lock went while playing";

    mpris("Stop");
    EXPECT_TRUE(waitUntil([&] { return peerClosed(first.ours); }, 10000)) << "the lock stayed after Stop";
    EXPECT_EQ(playbackStatus(), QStringLiteral("Stopped"));

    mpris("Play");
    ASSERT_TRUE(waitUntil([&] { return playbackStatus() == QLatin1String("Playing"); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return logind.locks.size() == 2; }, 10000)) << "no lock taken on the second play";
    const int second = logind.locks[1].ours;
    waitUntil([] { return false; }, 1000);
    EXPECT_FALSE(peerClosed(second));
    EXPECT_EQ(logind.locks.size(), 2u) << "one lock per play";

    player.kill();   // SIGKILL: no closing sequence runs
    ASSERT_TRUE(player.waitForFinished(10000));
    EXPECT_TRUE(waitUntil([&] { return peerClosed(second); }, 5000)) << "the lock outlived the killed player";
}

TEST_F(InhibitEndToEnd, WithoutLogindThePortalsLockIsHeldWhilePlayingAndGoesOnStopAndWithAKilledPlayer)
{
    PortalInhibit portal(*bus);
    ASSERT_TRUE(bus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    startPlayer(QStringLiteral("inhibit-portal"));

    ASSERT_TRUE(clickChannel()) << "the clicked channel does not play";
    ASSERT_TRUE(waitUntil([&] { return portal.locks.size() == 1; }, 10000)) << "no lock taken";
    EXPECT_EQ(portal.locks[0].args, (QStringList{"", "12", "Playing Maple Classics"}));   // suspend | idle
    mpris("Stop");
    EXPECT_TRUE(waitUntil([&] { return portal.locks[0].closedByCall; }, 10000)) << "the lock stayed after Stop";

    mpris("Play");
    ASSERT_TRUE(waitUntil([&] { return portal.locks.size() == 2; }, 20000)) << "no lock taken on the second play";
    // A portal ends the locks of a caller that leaves the bus: the killed player leaves it.
    const QString caller = portal.locks[1].caller;
    ASSERT_TRUE(bus->interface()->isServiceRegistered(caller).value());
    player.kill();
    ASSERT_TRUE(player.waitForFinished(10000));
    EXPECT_TRUE(waitUntil([&] { return !bus->interface()->isServiceRegistered(caller).value(); }, 5000));
    EXPECT_FALSE(portal.locks[1].closedByCall);
}

// The lock's own object in this process, on the same private bus: the answers that come
// after the player has stopped, or after it has moved on to another channel, and no
// service at all.
TEST_F(InhibitEndToEnd, AnAnswerThatComesTooLateIsLetGoAndNoServiceIsNothing)
{
    const QDBusConnection playerSide = QDBusConnection::connectToBus(address, QStringLiteral("player-side"));
    {
        SessionInhibitor lock(playerSide, playerSide);
        lock.hold(QStringLiteral("Playing A"));
        waitUntil([] { return false; }, 500);
        EXPECT_FALSE(lock.held()) << "no service: no lock";
        lock.release();
    }

    LoginManager logind;
    ASSERT_TRUE(bus->registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus->registerService(QStringLiteral("org.freedesktop.login1")));
    logind.holdAnswers = true;
    SessionInhibitor lock(playerSide, playerSide);

    // Stopped before logind answered: the lock it hands out is let go at once.
    lock.hold(QStringLiteral("Playing A"));
    ASSERT_TRUE(waitUntil([&] { return logind.heldAnswers.size() == 1; }, 5000));
    lock.release();
    logind.answerHeld();
    EXPECT_TRUE(waitUntil([&] { return peerClosed(logind.locks[0].ours); }, 5000)) << "a lock kept after the stop";
    EXPECT_FALSE(lock.held());

    // Another channel while asking: the first lock goes, the second is asked for and kept.
    lock.hold(QStringLiteral("Playing B"));
    ASSERT_TRUE(waitUntil([&] { return logind.heldAnswers.size() == 1; }, 5000));
    lock.release();
    lock.hold(QStringLiteral("Playing C"));
    logind.answerHeld();
    ASSERT_TRUE(waitUntil([&] { return logind.heldAnswers.size() == 1; }, 5000)) << "the new channel's lock is not asked for";
    EXPECT_EQ(logind.locks[2].args.value(2), QStringLiteral("Playing C"));
    logind.answerHeld();
    EXPECT_TRUE(waitUntil([&] { return lock.held(); }, 5000));
    EXPECT_TRUE(peerClosed(logind.locks[1].ours)) << "the old channel's lock is kept";
    EXPECT_FALSE(peerClosed(logind.locks[2].ours));
    lock.release();
    EXPECT_TRUE(waitUntil([&] { return peerClosed(logind.locks[2].ours); }, 5000));
    EXPECT_EQ(logind.locks.size(), 3u);
    QDBusConnection::disconnectFromBus(QStringLiteral("player-side"));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "InhibitEndToEndTest.moc"
