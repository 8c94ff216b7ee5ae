// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatcher over the doubles: which tweaks run, in which order, and what each one
// asks of the platform.
#include "player/tweaks/ExtraTweaksMenu.h"
#include "tests/unit/player/PlayerFixture.h"
#include "player/tweaks/clsFUNCTIONS.h"
#include "common/Endpoints.h"
#include "player/shell/modMAIN.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// Every platform call the tweaks make, as "<tweak> <what>", in one log.
class TweakDispatchTest : public PlayerFixture {
protected:
    TweakDispatchTest()
    {
        paths.special[8] = QStringLiteral("/home/u/recent");
        paths.special[32] = QStringLiteral("/home/u/tif");
        paths.special[33] = QStringLiteral("/home/u/cookies");
        paths.temp = QStringLiteral("/home/u/tmp/");
        paths.shortNames[QStringLiteral("/home/u/tmp/")] = QStringLiteral("/home/u/tmp/");
        files.fileLists[QStringLiteral("/home/u/tmp/")] = QStringList{QStringLiteral("a"), QStringLiteral("b")};
        files.folders[QStringLiteral("/home/u/tif/Content.IE5/")] = QStringList{QStringLiteral("X1")};
    }

    void SetUp() override
    {
        registry.log = &log;
        urlCache.log = &log;
        files.log = &log;
        history.log = &log;
        browsers.log = &log;
    }

    // The tweak that each recorded call belongs to, consecutive repeats merged.
    QList<int> tweaksRun() const
    {
        QList<int> out;
        for (const QString& entry : log) {
            if (entry.startsWith(QLatin1String("read "))) continue;
            const int n = tweakOf(entry);
            if (out.isEmpty() || out.last() != n) out.append(n);
        }
        return out;
    }

    static int tweakOf(const QString& e)
    {
        if (e.startsWith(QLatin1String("cache ")) || e == QLatin1String("browser cache clear")) return 0;
        if (e.startsWith(QLatin1String("history "))) return 7;
        if (e.contains(QLatin1String("Disable Hotmail"))) return 1;
        if (e.contains(QLatin1String("Hide Messenger"))) return 2;
        if (e.contains(QLatin1String("RunOnce"))) return 3;
        if (e.contains(QLatin1String(".Current"))) return 4;
        if (e.contains(QLatin1String("TypedURLs"))) return 5;
        if (e.contains(QLatin1String("Preferences"))) return 9;
        if (e.contains(QLatin1String("RecentFileList")) || e.contains(QLatin1String("RecentURLList"))) return 10;
        if (e.contains(QLatin1String("/cookies/"))) return 6;
        if (e.contains(QLatin1String("/tif/"))) return 8;
        if (e.contains(QLatin1String("/recent/"))) return 11;
        if (e.contains(QLatin1String("/tmp/"))) return 12;
        return -1;
    }

    QStringList log;
};

}  // namespace

TEST_F(TweakDispatchTest, TweakItAllRunsThirteenTweaksInItsOwnOrder)
{
    modMAIN::RunTweak(platform, nullptr, 0, vbTrue);
    EXPECT_EQ(tweaksRun(), (QList<int>{1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(shell.scripts.isEmpty());   // the restart is never part of it
}

TEST_F(TweakDispatchTest, IndexIsIgnoredWhenAllRun)
{
    modMAIN::RunTweak(platform, nullptr, 0, vbTrue);
    const QStringList allFromZero = files.calls;
    const QStringList cacheFromZero = urlCache.deletions;
    const QList<int> orderFromZero = tweaksRun();
    files.calls.clear();
    urlCache.deletions.clear();
    log.clear();
    modMAIN::RunTweak(platform, nullptr, 5, VBool(1));   // any non-zero value means all
    EXPECT_EQ(tweaksRun(), orderFromZero);
    EXPECT_EQ(files.calls, allFromZero);
    EXPECT_EQ(urlCache.deletions, cacheFromZero);
}

TEST_F(TweakDispatchTest, OneIndexRunsOneTweakAndUnknownOnesNothing)
{
    for (int n = 0; n <= 12; ++n) {
        log.clear();
        modMAIN::RunTweak(platform, nullptr, static_cast<std::int16_t>(n), vbFalse);
        EXPECT_EQ(tweaksRun(), QList<int>{n}) << n;
    }
    for (const std::int16_t n : {std::int16_t(13), std::int16_t(99), std::int16_t(-1), std::int16_t(101)}) {
        log.clear();
        modMAIN::RunTweak(platform, nullptr, n, vbFalse);
        EXPECT_TRUE(log.isEmpty()) << n;
    }
    EXPECT_TRUE(shell.scripts.isEmpty());
}

TEST_F(TweakDispatchTest, FileTweaksAskForTheirFoldersAndPatterns)
{
    modMAIN::RunTweak(platform, nullptr, 6, vbFalse);
    modMAIN::RunTweak(platform, nullptr, 11, vbFalse);
    modMAIN::RunTweak(platform, nullptr, 8, vbFalse);
    modMAIN::RunTweak(platform, nullptr, 12, vbFalse);
    EXPECT_EQ(files.calls, (QStringList{
        "deleteFile /home/u/cookies/*.txt force",
        "deleteFile /home/u/recent/*.lnk force",
        "subFolders /home/u/tif/Content.IE5/",
        "setAttributes /home/u/tif/Content.IE5/X1 32",
        "deleteFolder /home/u/tif/Content.IE5/X1 force",
        // One pass per file found that no program uses; every pass deletes by the
        // pattern and passes over what is in use.
        "filesNotInUse /home/u/tmp/",
        "setAttributes /home/u/tmp/a 32",
        "deleteFilesNotInUse /home/u/tmp/*.* force",
        "setAttributes /home/u/tmp/b 32",
        "deleteFilesNotInUse /home/u/tmp/*.* force",
    }));
}

TEST_F(TweakDispatchTest, FolderThatCannotBeDeterminedDeletesNothing)
{
    paths.special.clear();
    paths.shortNames.clear();   // the temporary folder has no short form: not determined
    for (const std::int16_t n : {std::int16_t(6), std::int16_t(8), std::int16_t(11), std::int16_t(12)})
        modMAIN::RunTweak(platform, nullptr, n, vbFalse);
    EXPECT_TRUE(files.calls.isEmpty()) << files.calls.join(u'\n').toStdString();
}

TEST_F(TweakDispatchTest, ClearHistoryAsksTheBrowserHistoryOnceAndGoesOnWhenItFails)
{
    history.result = false;
    modMAIN::RunTweak(platform, nullptr, 0, vbTrue);
    EXPECT_EQ(history.clears, 1);
    EXPECT_EQ(tweaksRun().mid(tweaksRun().indexOf(7)), (QList<int>{7, 8, 9, 10, 11, 12}));
}

TEST_F(TweakDispatchTest, ListServerCacheEntriesForEveryHostAndTheRunningGeneration)
{
    urlCache.deletions.clear();
    media.version = QStringLiteral("12.0.2.0");
    FakeMediaPlayer player;
    player.version = QStringLiteral("12.0.2.0");
    modMAIN::RunTweak(platform, &player, 0, vbFalse);

    const QString f = Endpoints::fallbackServer();
    QStringList expected{f, "http://" + f, "http://" + f + "/", "http://" + f + "/streams/streamexperiment.mp3",
                         "http://" + f + "/streams/streamexperiment.wmv", "http://" + f + "/velmoria/velmoria.upd"};
    for (const QString& host : {Endpoints::listServer(), Endpoints::listServerAlt()})
        for (const char* path : {"/velmoria.upd", "/streams/streamlist.htm", "/streams/streamlist9.htm",
                                 "/streams/streamlist10.htm", "/streams/streamlist11.htm", "/streams/streamlist12.htm",
                                 "/streams/style.css", "/streams/style12.css", "/streams/noclick.js",
                                 "/streams/btnu.jpg", "/streams/btnd.jpg", "/streams/btnu12.jpg", "/streams/btnd12.jpg",
                                 "/streams/connect.gif", "/streams/test.jpg", "/streams/"})
            expected << "http://" + host + QLatin1String(path);
    EXPECT_EQ(urlCache.deletions, expected);
}

// The browser's own cache holds the list's pages too; it cannot forget single
// addresses, so tweak 0 empties it after the download cache's entries.
TEST_F(TweakDispatchTest, ListServerCacheAlsoEmptiesTheBrowsersCache)
{
    for (const VBool all : {vbFalse, vbTrue}) {
        log.clear();
        browsers.cacheClears = 0;
        modMAIN::RunTweak(platform, nullptr, all == vbTrue ? 5 : 0, all);
        EXPECT_EQ(browsers.cacheClears, 1) << all;
        const qsizetype clear = log.indexOf(QStringLiteral("browser cache clear"));
        ASSERT_GE(clear, 0);
        EXPECT_TRUE(log.value(clear - 1).startsWith(QLatin1String("cache http://"))) << log.value(clear - 1).toStdString();
    }
}

TEST_F(TweakDispatchTest, ExtraTweaksMenuHoldsTheCatalogueAndRunsEachItem)
{
    QMenu mExtra;
    QList<std::pair<int, int>> runs;
    auto* menu = new ExtraTweaksMenu(mExtra, [&](std::int16_t i, VBool all) { runs.append({i, all}); });

    EXPECT_EQ(mExtra.title(), QStringLiteral("Extra Tweaks"));
    struct Item { QMenu* sub; const char* subCaption; QList<QAction*> items; QStringList captions; QList<int> numbers; };
    const QList<Item> table{
        {menu->mOE, "Outlook Express", menu->mnuOE, {"Disable Hotmail", "Disable Windows Messenger"}, {1, 2}},
        {menu->mIE, "Internet Explorer", menu->mnuIE,
         {"Disable Run Once Page (IE7)", "Disable Click Sound", "Clear Typed URLs", "Clear Cookies", "Clear History",
          "Clear Temporary Internet Files"},
         {3, 4, 5, 6, 7, 8}},
        {menu->mWMP, "Media Player", menu->mnuWMP, {"Disable Recent List", "Clear Recent List (URLs, MRUs)"}, {9, 10}},
        {menu->mWIN, "Windows", menu->mnuWIN, {"Clear Recent Documents", "Clear Temporary Folder"}, {11, 12}},
    };
    const QList<QAction*> top = mExtra.actions();
    ASSERT_EQ(top.size(), 6);
    for (qsizetype s = 0; s < table.size(); ++s) {
        const Item& it = table[s];
        EXPECT_EQ(top[s]->menu(), it.sub);
        EXPECT_EQ(it.sub->title(), QString::fromLatin1(it.subCaption));
        ASSERT_EQ(it.sub->actions(), it.items);
        for (qsizetype i = 0; i < it.items.size(); ++i) {
            EXPECT_EQ(it.items[i]->text(), it.captions[i]);
            runs.clear();
            it.items[i]->trigger();
            if (it.numbers[i] == 12) {
                EXPECT_FALSE(it.items[i]->isEnabled());
                EXPECT_TRUE(runs.isEmpty());   // a disabled item cannot be chosen
            } else {
                EXPECT_TRUE(it.items[i]->isEnabled());
                EXPECT_EQ(runs, (QList<std::pair<int, int>>{{it.numbers[i], 0}}));
            }
        }
    }
    EXPECT_TRUE(top[4]->isSeparator());
    EXPECT_EQ(top[5]->text(), QStringLiteral("Tweak It All"));
    runs.clear();
    top[5]->trigger();
    EXPECT_EQ(runs, (QList<std::pair<int, int>>{{0, -1}}));
}

TEST_F(TweakDispatchTest, TweakItAllClickedInThePoppedUpMenuRunsEveryTweak)
{
    QMenu mExtra;
    new ExtraTweaksMenu(mExtra, [&](std::int16_t i, VBool all) { modMAIN::RunTweak(platform, nullptr, i, all); });
    mExtra.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mExtra));
    QAction* all = mExtra.actions().last();
    const QPoint at = mExtra.actionGeometry(all).center();
    QTest::mouseMove(&mExtra, at);
    QTest::mouseClick(&mExtra, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(tweaksRun(), (QList<int>{1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_FALSE(mExtra.isVisible());
}
