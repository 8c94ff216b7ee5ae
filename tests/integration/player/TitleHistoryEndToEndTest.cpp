// SPDX-License-Identifier: GPL-3.0-or-later
// The real player against a test world of its own, on a private session bus with a
// notification service of the test's own: a station changes its title three times; the
// history lists them newest first with the channel, finds one, exports them and still
// has them after a restart; each change gives one notification in place of the one
// before, and none while the player's window is active.
#include "tests/integration/player/PlayerDriver.h"
#include "platform/linux/browser/RenderPath.h"
#include "player/history/TitleHistory.h"
#include "player/history/TitleHistoryModel.h"
#include "player/history/TitleHistoryStore.h"
#include "player/history/TitleHistoryWindow.h"
#include "player/history/TitleHistoryWriter.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kFirst = QStringLiteral("=Alpha Quartz, \"live\"");
const QString kSecond = QStringLiteral("History Beta Juniper");
const QString kThird = QStringLiteral("History Gamma Lantern & Co");

// org.freedesktop.Notifications as a desktop offers it, keeping every call.
class NotificationStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        uint replacesId;
        QString summary;
        QString body;
        bool picture;
        uint id;
    };
    QList<Call> calls;

public slots:
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int)
    {
        const uint id = replacesId ? replacesId : ++m_next;
        calls.append(Call{replacesId, summary, body, hints.contains(QStringLiteral("image-data")), id});
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup")}; }
    void CloseNotification(uint) {}

private:
    uint m_next = 0;
};

bool waitUntil(const std::function<bool()>& done, int ms) { return PlayerDriver::waitUntil(done, ms); }

bool setStationTitle(const QString& text)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("bash"), {qEnvironmentVariable("VELMORIA_TEST_WORLD_SCRIPT"), QStringLiteral("title"),
                                          qEnvironmentVariable("VELMORIA_TEST_WORLD_STATE"),
                                          QStringLiteral("/streams/radio1.mp3"), text});
    return script.waitForFinished(30000) && script.exitCode() == 0;
}

// The titles kept, newest first, as another reader of the file sees them.
QStringList kept(const QString& path)
{
    static int readers = 0;
    TitleHistoryStore store(QStringLiteral("e2e-reader-%1").arg(++readers));
    if (store.open(path, false) != TitleHistoryStore::Opened::Ready) return {};
    QStringList titles;
    for (const TitleEntry& e : store.newest(10)) titles << e.title;
    return titles;
}

QStringList shownColumn(TitleHistoryModel& model, int column, int rows)
{
    QStringList texts;
    for (int r = 0; r < qMin(rows, model.rowCount()); ++r) texts << model.data(model.index(r, column)).toString();
    return texts;
}

TitleHistoryWindow* openHistory(PlayerDriver& player)
{
    QAction* row = player.window().titleHistory->historyRow;
    if (!row) return nullptr;
    row->trigger();
    return player.window().titleHistory->historyWindow();
}

TEST(TitleHistoryEndToEnd, ThreeTitlesAreKeptFoundExportedAndNotified)
{
    if (qEnvironmentVariableIsSet("VELMORIA_TEST_HISTORY_RESTARTED")) GTEST_SKIP() << "the first run's part";
    NotificationStandIn standIn;
    QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
    ASSERT_TRUE(desktop.isConnected());
    ASSERT_TRUE(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &standIn, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("history.csv"));
    // A history of this run's own: an earlier run's titles go.
    QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/velmoria")).removeRecursively();
    {
        PlayerDriver player;
        ASSERT_EQ(player.status, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return player.listShown(); }, 60000));
        const QString path = player.window().titleHistory->path();
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(player.clickLink(QStringLiteral("Velmoria - Test FM")));
        ASSERT_TRUE(waitUntil([&] { return player.media().playState() == 3; }, 20000)) << player.media().status().toStdString();
        // The title the station had when we tuned in comes first.
        ASSERT_TRUE(waitUntil([&] { return !kept(path).isEmpty(); }, 20000));
        const QStringList before = kept(path);

        // The user looks at the player: the history grows, nothing pops up.
        player.window().activateWindow();
        ASSERT_TRUE(waitUntil([&] { return player.window().isActiveWindow(); }, 5000));
        const qsizetype notesBefore = standIn.calls.size();
        ASSERT_TRUE(setStationTitle(kFirst));
        ASSERT_TRUE(waitUntil([&] { return kept(path).value(0) == kFirst; }, 20000)) << kept(path).join(u'|').toStdString();
        waitUntil([] { return false; }, 1500);
        EXPECT_EQ(standIn.calls.size(), notesBefore) << "a notification while the window is active";

        // The user looks elsewhere: one notification per change, each in place of the last.
        QWidget elsewhere;
        elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
        elsewhere.resize(200, 100);
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return elsewhere.isActiveWindow() && !player.window().isActiveWindow(); }, 5000));
        ASSERT_TRUE(setStationTitle(kSecond));
        ASSERT_TRUE(waitUntil([&] { return standIn.calls.size() == notesBefore + 1; }, 20000));
        ASSERT_TRUE(setStationTitle(kThird));
        ASSERT_TRUE(waitUntil([&] { return standIn.calls.size() == notesBefore + 2; }, 20000));
        waitUntil([] { return false; }, 1500);
        ASSERT_EQ(standIn.calls.size(), notesBefore + 2);
        const auto second = standIn.calls[notesBefore];
        const auto third = standIn.calls[notesBefore + 1];
        EXPECT_EQ(second.body, kSecond);
        EXPECT_EQ(third.body, QStringLiteral("History Gamma Lantern &amp; Co"));
        EXPECT_EQ(second.summary, QStringLiteral("Test FM"));
        EXPECT_NE(third.replacesId, 0u);
        EXPECT_EQ(third.replacesId, second.id) << "not replaced in place";
        const bool flagShown = !player.window().imgFlag->pixmap().isNull();
        EXPECT_EQ(third.picture, flagShown);
        EXPECT_EQ(kept(path).mid(0, 3), (QStringList{kThird, kSecond, kFirst}));
        EXPECT_EQ(kept(path).mid(3), before.mid(0, 7));

        // The history window: newest first, with the channel.
        TitleHistoryWindow* history = openHistory(player);
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(history));
        TitleHistoryModel& model = history->model();
        ASSERT_TRUE(waitUntil([&] { return model.rowCount() >= 3; }, 5000));
        EXPECT_EQ(shownColumn(model, TitleHistoryModel::Title, 3), (QStringList{kThird, kSecond, kFirst}));
        EXPECT_EQ(shownColumn(model, TitleHistoryModel::Channel, 3), (QStringList{"Test FM", "Test FM", "Test FM"}));

        // Searched as the user types.
        auto* search = history->findChild<QLineEdit*>(QStringLiteral("search"));
        ASSERT_NE(search, nullptr);
        QTest::keyClicks(search, QStringLiteral("junip"));
        EXPECT_TRUE(waitUntil([&] { return model.rowCount() == 1; }, 5000)) << model.rowCount();
        EXPECT_EQ(shownColumn(model, TitleHistoryModel::Title, 5), QStringList{kSecond});

        // The whole list exported through the window's file dialog.
        search->clear();
        ASSERT_TRUE(waitUntil([&] { return model.rowCount() >= 3; }, 5000));
        QTimer answer;
        answer.setInterval(50);
        bool asked = false;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                answer.stop();
                asked = true;
                // Typed into its name box, as a user does.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name) name->setText(csv);
                else dialog->selectFile(csv);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        answer.start();
        QTest::mouseClick(history->findChild<QPushButton*>(QStringLiteral("export")), Qt::LeftButton);
        ASSERT_TRUE(asked) << "no file dialog";
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no export";
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[0], QStringLiteral("\"Started\",\"Title\",\"Channel\",\"Country\",\"Address\",\"Heard (s)\""));
        EXPECT_TRUE(lines[1].contains(QStringLiteral(",\"History Gamma Lantern & Co\",\"Test FM\","))) << lines[1].toStdString();
        EXPECT_TRUE(lines[2].contains(QStringLiteral(",\"History Beta Juniper\",\"Test FM\","))) << lines[2].toStdString();
        EXPECT_TRUE(lines[3].contains(QStringLiteral(",\"'=Alpha Quartz, \"\"live\"\"\",\"Test FM\","))) << lines[3].toStdString();
        EXPECT_TRUE(lines[3].contains(QStringLiteral("/streams/radio1.mp3\""))) << lines[3].toStdString();

        player.pressStop();
        waitUntil([&] { return player.media().playState() == 1; }, 5000);
        history->close();
    }

    // The player started again: the titles are still there.
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORIA_TEST_HISTORY_RESTARTED"), QStringLiteral("1"));
    again.setProcessEnvironment(env);
    again.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TitleHistoryEndToEnd.AfterARestart*")});
    ASSERT_TRUE(again.waitForFinished(120000));
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0);
}

TEST(TitleHistoryEndToEnd, AfterARestartTheTitlesAreStillThere)
{
    if (!qEnvironmentVariableIsSet("VELMORIA_TEST_HISTORY_RESTARTED")) GTEST_SKIP() << "run by the first test after its player ended";
    PlayerDriver player;
    ASSERT_EQ(player.status, std::nullopt);
    TitleHistoryWindow* history = openHistory(player);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(history));
    TitleHistoryModel& model = history->model();
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() >= 3; }, 5000));
    EXPECT_EQ(shownColumn(model, TitleHistoryModel::Title, 3), (QStringList{kThird, kSecond, kFirst}));
    EXPECT_EQ(shownColumn(model, TitleHistoryModel::Channel, 3), (QStringList{"Test FM", "Test FM", "Test FM"}));
    // How long it was heard was kept too: the first of the three played for more than 1.5 s.
    const QString heard = model.data(model.index(2, TitleHistoryModel::Heard)).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+:[0-5][0-9]$")).match(heard).hasMatch() && heard != QStringLiteral("0:00"))
        << heard.toStdString();
}

// A session bus of this run's own, gone with the run.
pid_t startPrivateBus()
{
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        const std::string print = "--print-address=" + std::to_string(fds[1]);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", print.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string address;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') address += c;
    ::close(fds[0]);
    if (address.empty()) return -1;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return pid;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything of Qt looks for the session bus.
    const pid_t bus = startPrivateBus();
    if (bus < 0) {
        std::fputs("no private session bus (dbus-daemon)\n", stderr);
        return 1;
    }
    int result = 1;
    {
        WebEngineBrowser::registerSchemes();
        QApplication app(argc, argv);
        RenderPath::choose();
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    ::kill(bus, SIGTERM);
    ::waitpid(bus, nullptr, 0);
    return result;
}

#include "TitleHistoryEndToEndTest.moc"
