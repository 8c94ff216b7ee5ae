// SPDX-License-Identifier: GPL-3.0-or-later
// The proxy set in the dialog is the proxy of the whole program: the channel list, the
// update file and the streams go through a real HTTP proxy (tinyproxy, which logs every
// request it forwards) while it is on, directly when it is off, and again after a new start.
// The engine never proxies loopback addresses: the list server is named by this
// machine's own non-loopback address here.
#include "tests/integration/player/PlayerDriver.h"
#include "player/dialogs/frmPROXY.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QString kWorldEnv = QString::fromUtf8(qgetenv("VELMORIA_TEST_WORLD_ENV"));
const QString kAccessLog = QString::fromUtf8(qgetenv("VELMORIA_TEST_ACCESS_LOG"));
const QString kProxyPort = QString::fromUtf8(qgetenv("VELMORIA_TEST_PROXY_PORT"));
const QString kPlayerProgram = QString::fromUtf8(qgetenv("VELMORIA_TEST_PLAYER"));

bool waitUntil(const std::function<bool()>& done, int ms) { return PlayerDriver::waitUntil(done, ms); }

QString worldValue(const QString& name)
{
    QFile env(kWorldEnv);
    if (!env.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : env.readAll().split('\n'))
        if (line.startsWith(name.toUtf8() + '=')) return QString::fromUtf8(line.mid(name.size() + 1)).remove(QLatin1Char('\''));
    return {};
}

int count(const QString& file, const QByteArray& what)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(f.readAll().count(what));
}

class ProxyEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        lan = worldValue(QStringLiteral("LAN_ADDRESS"));
        port = worldValue(QStringLiteral("PORT"));
        if (lan.isEmpty()) GTEST_SKIP() << "this machine has no non-loopback address to name the list server by";
        origin = QStringLiteral("http://%1:%2").arg(lan, port).toUtf8();
        qputenv("VELMORIA_LIST_SERVER", QStringLiteral("%1:%2").arg(lan, port).toUtf8());
        qputenv("VELMORIA_SITE", QStringLiteral("%1:%2").arg(lan, port).toUtf8());
        QDir(QString::fromUtf8(qgetenv("VELMORIA_HKCU_DIR"))).removeRecursively();   // no proxy stored yet

        // The proxy: loopback only, logging every request line, in the foreground.
        QDir(proxyDir.path()).mkpath(QStringLiteral("."));
        QFile::setPermissions(proxyDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        proxyLog = proxyDir.path() + QStringLiteral("/proxy.log");
        QFile conf(proxyDir.path() + QStringLiteral("/proxy.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nLogFile \"%2\"\nLogLevel Connect\nMaxClients 50\nAllow 127.0.0.1\n")
                       .arg(kProxyPort, proxyLog).toUtf8());
        conf.close();
        proxy.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), conf.fileName()});
        ASSERT_TRUE(proxy.waitForStarted(5000)) << "tinyproxy (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(waitUntil([&] { return count(proxyLog, "Reloading config file finished") > 0 || count(proxyLog, "Starting") > 0; }, 5000));
    }

    void TearDown() override
    {
        if (HasFailure()) {
            QFile log(proxyLog);
            if (log.open(QIODevice::ReadOnly)) std::cerr << "proxy log:\n" << log.readAll().toStdString();
        }
        if (proxy.state() != QProcess::NotRunning) {
            proxy.terminate();
            if (!proxy.waitForFinished(5000)) proxy.kill();
            proxy.waitForFinished(2000);
        }
    }

    int proxied(const QByteArray& path) { return count(proxyLog, "GET " + origin + path + " HTTP/"); }
    int served(const QByteArray& path) { return count(kAccessLog, "GET " + path + " HTTP/"); }

    // Opens the dialog by its link in the page and, once it is up, does what a person
    // does in it (the dialog runs its own loop meanwhile).
    void inProxyDialog(PlayerDriver& player, const std::function<void(frmPROXY&)>& act,
                       const QString& link = QStringLiteral("Proxy"))
    {
        bool done = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<frmPROXY*>(QApplication::activeModalWidget());
            if (!dialog || done) return;
            done = true;
            act(*dialog);
        });
        watch.start(50);
        ASSERT_TRUE(waitUntil([&] { return player.clickLink(link); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return done && !QApplication::activeModalWidget(); }, 15000));
    }

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // After Apply the proxy page shows; its link loads the channel list again.
    void backToTheList(PlayerDriver& player)
    {
        ASSERT_TRUE(waitUntil([&] { return player.window().webMenu->LocationURL().endsWith(QStringLiteral("proxy.htm")); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return player.window().vrChannelCount.toInt() == 0; }, 10000));
        ASSERT_TRUE(waitUntil([&] { return player.clickLink(QStringLiteral("Back to the channel list")); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return player.listShown(); }, 15000)) << player.window().webMenu->LocationURL().toStdString();
    }

    void playAStream(PlayerDriver& player)
    {
        ASSERT_TRUE(player.clickLink(QStringLiteral("Canada - Maple Classics")));
        ASSERT_TRUE(waitUntil([&] { return player.media().playState() == 3; }, 20000)) << player.media().status().toStdString();
    }

    QString lan, port;
    QByteArray origin;
    QTemporaryDir proxyDir;
    QString proxyLog;
    QProcess proxy;
};

TEST_F(ProxyEndToEnd, TheDialogsProxyCarriesListUpdateAndStreamUntilSwitchedOff)
{
    auto player = std::make_unique<PlayerDriver>();
    ASSERT_EQ(player->status, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return player->listShown(); }, 20000));
    EXPECT_EQ(proxied("/streams/streamlist11.htm"), 0);   // nothing stored: direct

    // Switch it on: the box, then the address and the port typed, then Apply.
    inProxyDialog(*player, [&](frmPROXY& d) {
        EXPECT_FALSE(d.chkEnabled->isChecked());
        click(d.chkEnabled);
        click(d.txtProxy[0]);
        QTest::keyClicks(d.txtProxy[0], QStringLiteral("127.0.0.1"));
        QTest::keyClick(d.txtProxy[0], Qt::Key_Return);
        QTest::keyClicks(d.txtProxy[1], kProxyPort);
        click(d.cmdApply);
    });
    backToTheList(*player);
    EXPECT_TRUE(waitUntil([&] { return proxied("/streams/streamlist11.htm") >= 1; }, 10000)) << proxyLog.toStdString();
    EXPECT_TRUE(waitUntil([&] { return proxied("/velmoria.upd") >= 1; }, 10000));
    playAStream(*player);
    EXPECT_TRUE(waitUntil([&] { return proxied("/streams/radio1.mp3") >= 1; }, 10000));
    player->pressStop();

    // Off again: everything goes direct, the proxy sees nothing more.
    const int before = count(proxyLog, "Request (");
    const int listsServed = served("/streams/streamlist11.htm");
    const int updatesServed = served("/velmoria.upd");
    const int streamsServed = served("/streams/radio1.mp3");
    inProxyDialog(*player, [&](frmPROXY& d) {
        EXPECT_TRUE(d.chkEnabled->isChecked());
        EXPECT_EQ(d.txtProxy[0]->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(d.txtProxy[1]->text(), kProxyPort);
        click(d.chkEnabled);
        click(d.cmdApply);
    });
    backToTheList(*player);
    EXPECT_TRUE(waitUntil([&] { return served("/velmoria.upd") > updatesServed; }, 10000));
    playAStream(*player);
    EXPECT_TRUE(waitUntil([&] { return served("/streams/radio1.mp3") > streamsServed; }, 10000));
    EXPECT_GT(served("/streams/streamlist11.htm"), listsServed);
    EXPECT_EQ(count(proxyLog, "Request ("), before);
    player->pressStop();

    // On once more, then the program ends and starts again: it goes through the proxy
    // from its first request.
    inProxyDialog(*player, [&](frmPROXY& d) {
        click(d.chkEnabled);
        click(d.cmdApply);
    });
    player->window().close();
    player.reset();
    ASSERT_FALSE(kPlayerProgram.isEmpty());
    const int listsBefore = proxied("/streams/streamlist11.htm");
    const int updatesBefore = proxied("/velmoria.upd");
    QProcess again;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir runtime;   // its own single-instance lock
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    again.setProcessEnvironment(env);
    again.start(kPlayerProgram, {});
    ASSERT_TRUE(again.waitForStarted(10000));
    EXPECT_TRUE(waitUntil([&] { return proxied("/streams/streamlist11.htm") > listsBefore; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return proxied("/velmoria.upd") > updatesBefore; }, 30000));
    again.terminate();
    if (!again.waitForFinished(10000)) again.kill();
    again.waitForFinished(5000);
}

// Switched on with an address the dialog lets through but that cannot be used: nothing
// goes direct. A page says so in place of the proxy page, the list fails to that page
// again and the list server sees no request; switched off, the list comes again.
TEST_F(ProxyEndToEnd, AnUnusableProxyStopsEveryConnectionAndThePageSaysSo)
{
    auto player = std::make_unique<PlayerDriver>();
    ASSERT_EQ(player->status, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return player->listShown(); }, 20000));

    const auto text = [&] { return player->js(QStringLiteral("document.body ? document.body.innerText : ''")).toString(); };
    const auto location = [&] { return player->window().webMenu->LocationURL(); };
    // A click on a page just shown can land before its layout: clicked again until it leads on.
    const auto follow = [&](const QString& link, const std::function<bool()>& arrived) {
        for (int i = 0; i < 4; ++i)
            if (waitUntil([&] { return arrived() || player->clickLink(link); }, 5000) && waitUntil(arrived, 5000)) return true;
        return false;
    };
    struct Case { const char* address; const char* port; };
    // A page loaded anew has lost the mark set in the one before.
    const auto mark = [&] { player->js(QStringLiteral("window.shownBefore = true")); };
    const auto fresh = [&] { return player->js(QStringLiteral("window.shownBefore === undefined")).toBool(); };
    QString link = QStringLiteral("Proxy");   // in the list, then on the proxy's own page
    for (const Case c : {Case{"", "3128"}, Case{"127.0.0.1", "70000"}, Case{"1..2", "3128"}}) {
        SCOPED_TRACE(std::string(c.address) + ":" + c.port);
        mark();
        inProxyDialog(*player, [&](frmPROXY& d) {
            if (!d.chkEnabled->isChecked()) click(d.chkEnabled);
            d.txtProxy[0]->clear();
            d.txtProxy[1]->clear();
            QTest::keyClicks(d.txtProxy[0], QString::fromLatin1(c.address));
            QTest::keyClicks(d.txtProxy[1], QString::fromLatin1(c.port));
            click(d.cmdApply);
        }, link);
        EXPECT_TRUE(waitUntil([&] { return location().endsWith(QStringLiteral(".rcc/proxyerror.htm")) && fresh()
                                           && text().contains(QStringLiteral("The proxy settings cannot be used")); }, 10000))
            << player->window().webMenu->LocationURL().toStdString() << "\n" << text().toStdString();

        const int listsServed = served("/streams/streamlist11.htm");
        // The list fails, and its failure names the reason: the same page, loaded anew.
        mark();
        EXPECT_TRUE(follow(QStringLiteral("Back to the channel list"),
                           [&] { return location().endsWith(QStringLiteral(".rcc/proxyerror.htm")) && fresh(); }))
            << location().toStdString();
        EXPECT_EQ(served("/streams/streamlist11.htm"), listsServed);
        EXPECT_EQ(proxied("/streams/streamlist11.htm"), 0);
        link = QStringLiteral("Proxy settings...");
    }

    // Off: the list loads straight from the server again, and the page says nothing of it.
    inProxyDialog(*player, [&](frmPROXY& d) {
        click(d.chkEnabled);
        click(d.cmdApply);
    }, link);
    ASSERT_TRUE(waitUntil([&] { return location().endsWith(QStringLiteral(".rcc/proxy.htm")); }, 10000)) << location().toStdString();
    const int listsServed = served("/streams/streamlist11.htm");
    EXPECT_TRUE(follow(QStringLiteral("Back to the channel list"), [&] { return player->listShown(); })) << location().toStdString();
    EXPECT_GT(served("/streams/streamlist11.htm"), listsServed);
}

} // namespace
