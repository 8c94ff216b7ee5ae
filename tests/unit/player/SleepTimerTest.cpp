// SPDX-License-Identifier: GPL-3.0-or-later
// The sleep timer on a clock moved by hand, over the media player double: the countdown,
// the fade to silence, one stop, the slider's volume back, and what cancels it; then in
// the main window: its menu rows, the status line's extra text, the icon's tip, closing.
#include "controls/Slider.h"
#include "platform/doubles/FakeMediaPlayer.h"
#include "player/shell/MainControls.h"
#include "player/sleep/ISleepClock.h"
#include "player/sleep/SleepTimer.h"
#include "player/sleep/SleepTimerMenu.h"
#include "tests/unit/player/PlayerFixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Time moves only when the test says so; each due wake-up runs at its own moment.
class ManualClock : public ISleepClock {
public:
    std::int64_t now = 1000000;
    std::int64_t due = -1;
    std::function<void()> pending;

    std::int64_t nowMs() const override { return now; }
    void wakeAfter(std::int64_t ms, std::function<void()> wake) override
    {
        due = now + ms;
        pending = std::move(wake);
    }
    void cancel() override
    {
        due = -1;
        pending = nullptr;
    }
    void advance(std::int64_t ms)
    {
        const std::int64_t until = now + ms;
        while (pending && due <= until) {
            now = due;
            auto wake = std::move(pending);
            pending = nullptr;
            due = -1;
            wake();
        }
        now = until;
    }
};

class SleepTimerTest : public ::testing::Test {
protected:
    SleepTimerTest()
    {
        controls.wmpKLX = &player;
        controls.sldVolume = &slider;
        slider.setValue(80);
        player.setVolume(80);
        player.state = 3;
        player.calls.clear();
        auto owned = std::make_unique<ManualClock>();
        clock = owned.get();
        timer = std::make_unique<SleepTimer>(controls, [this] {
            ++stops;
            player.calls << QStringLiteral("stop button");
            player.stop();
        }, std::move(owned));
    }
    // The volumes the player was given, in order.
    QList<int> volumes() const
    {
        QList<int> v;
        for (const QString& call : player.calls)
            if (call.startsWith(QLatin1String("setVolume "))) v << call.mid(10).toInt();
        return v;
    }

    MainControls controls;
    FakeMediaPlayer player;
    Slider slider;
    ManualClock* clock = nullptr;
    std::unique_ptr<SleepTimer> timer;
    int stops = 0;
};

TEST_F(SleepTimerTest, CountsDownEverySecondInTheTextsTheUserReads)
{
    QSignalSpy changed(timer.get(), &SleepTimer::changed);
    EXPECT_EQ(timer->statusText(), QString());
    timer->startMinutes(15);
    EXPECT_TRUE(timer->running());
    EXPECT_EQ(timer->remainingText(), QStringLiteral("15:00"));
    EXPECT_EQ(timer->statusText(), QStringLiteral("Sleep timer: 15:00 left"));
    EXPECT_EQ(timer->minutesText(), QStringLiteral("Sleep timer: 15 min left"));
    clock->advance(999);
    EXPECT_EQ(timer->remainingText(), QStringLiteral("15:00")) << "seconds begun count whole";
    clock->advance(1);
    EXPECT_EQ(timer->remainingText(), QStringLiteral("14:59"));
    changed.clear();
    clock->advance(10 * 1000);
    EXPECT_EQ(changed.count(), 10);
    EXPECT_EQ(timer->remainingText(), QStringLiteral("14:49"));
    EXPECT_EQ(timer->minutesText(), QStringLiteral("Sleep timer: 15 min left"));   // whole minutes, rounded up
    clock->advance(60 * 1000);
    EXPECT_EQ(timer->minutesText(), QStringLiteral("Sleep timer: 14 min left"));
    EXPECT_TRUE(volumes().isEmpty()) << "the volume is left alone before the fade";
    EXPECT_EQ(stops, 0);

    timer->startMinutes(90);
    EXPECT_EQ(timer->remainingText(), QStringLiteral("1:30:00"));
    clock->advance(30 * 60 * 1000 + 1);
    EXPECT_EQ(timer->remainingText(), QStringLiteral("1:00:00"));
    clock->advance(999);
    EXPECT_EQ(timer->remainingText(), QStringLiteral("59:59"));
}

TEST_F(SleepTimerTest, FadesTheLastThirtySecondsToSilenceStopsOnceAndGivesTheSliderVolumeBack)
{
    QSignalSpy changed(timer.get(), &SleepTimer::changed);
    timer->startMinutes(15);
    clock->advance(15 * 60 * 1000 - 30 * 1000 - 1);
    EXPECT_TRUE(volumes().isEmpty());
    EXPECT_FALSE(timer->fading());
    clock->advance(15 * 1000 + 1);   // half of the fade
    EXPECT_TRUE(timer->fading());
    EXPECT_NEAR(player.volume(), 40, 1);
    EXPECT_EQ(slider.Value(), 80);
    EXPECT_EQ(stops, 0);
    clock->advance(15 * 1000);

    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(timer->running());
    EXPECT_EQ(changed.count() > 0 ? changed.last().size() : -1, 0);
    // The fade only goes down, in many small steps, and reaches 0 before the stop.
    const QList<int> v = volumes();
    ASSERT_GE(v.size(), 3);
    const QList<int> fade = v.mid(0, v.size() - 1);
    EXPECT_GE(fade.size(), 30) << "steps";
    for (qsizetype i = 1; i < fade.size(); ++i) EXPECT_LE(fade[i], fade[i - 1]) << i;
    EXPECT_LE(fade.first(), 80);
    EXPECT_EQ(fade.last(), 0);
    const qsizetype silent = player.calls.lastIndexOf(QStringLiteral("setVolume 0"));
    const qsizetype stop = player.calls.indexOf(QStringLiteral("stop button"));
    EXPECT_LT(silent, stop);
    // Then the slider's volume for the next play; the slider never moved.
    EXPECT_EQ(player.calls.mid(stop).filter(QStringLiteral("setVolume")), (QStringList{QStringLiteral("setVolume 80")}));
    EXPECT_EQ(player.volume(), 80);
    EXPECT_EQ(slider.Value(), 80);
    EXPECT_EQ(player.playState(), 1);

    // Nothing further happens.
    player.calls.clear();
    clock->advance(60 * 60 * 1000);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(player.calls.isEmpty());
}

TEST_F(SleepTimerTest, TheFadeFollowsTheSliderWhenTheUserMovesIt)
{
    timer->start(10000, 10000);
    clock->advance(5000);
    EXPECT_NEAR(player.volume(), 40, 1);
    slider.setValue(40);
    clock->advance(SleepTimer::kFadeStepMs);
    EXPECT_NEAR(player.volume(), 20, 1);
    clock->advance(5000);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(player.volume(), 40);
}

// Off, a new timer or the program closing, before and during the fade: no stop, the
// slider's volume is back at once, and the old timer's end passes without effect.
TEST_F(SleepTimerTest, OffANewTimerAndClosingCancelWithoutAStop)
{
    struct Case {
        const char* name;
        std::int64_t after;    // ms into a 60 s timer
        bool newTimer;
    };
    for (const Case c : {Case{"off before the fade", 10000, false}, Case{"off in the fade", 45000, false},
                         Case{"new timer in the fade", 45000, true}, Case{"new timer before the fade", 10000, true}}) {
        SCOPED_TRACE(c.name);
        stops = 0;
        player.setVolume(80);
        player.calls.clear();
        timer->start(60000);
        clock->advance(c.after);
        const bool wasFading = timer->fading();
        EXPECT_EQ(wasFading, c.after > 30000);
        if (c.newTimer) timer->startMinutes(15);
        else timer->cancel();
        EXPECT_EQ(timer->running(), c.newTimer);
        EXPECT_FALSE(timer->fading());
        EXPECT_EQ(player.volume(), 80);
        if (wasFading) {
            EXPECT_EQ(player.calls.last(), QStringLiteral("setVolume 80"));
        }
        clock->advance(60000);
        EXPECT_EQ(stops, 0);
        EXPECT_EQ(player.volume(), 80);
        if (c.newTimer) {
            EXPECT_EQ(timer->remainingText(), QStringLiteral("14:00"));
            clock->advance(14 * 60 * 1000);
            EXPECT_EQ(stops, 1);
        }
        timer->cancel();
    }
}

// The window's own timer runs on the event loop; these checks need no time to pass,
// except the one of a fade cut short by closing.
class SleepTimerWindowTest : public WindowFixture {};

TEST_F(SleepTimerWindowTest, TheToolsMenuEndsWithTheSleepTimerRowsCheckedAsOneGroup)
{
    ASSERT_NE(window.sleepMenu, nullptr);
    const QList<QAction*> tools = window.mTools->actions();
    ASSERT_GE(tools.size(), 2);
    EXPECT_TRUE(tools[tools.size() - 2]->isSeparator());
    EXPECT_EQ(tools.last()->menu(), window.sleepMenu->mSleep);
    EXPECT_EQ(tools.last()->text(), QStringLiteral("Sleep Timer"));
    QStringList rows;
    for (QAction* a : window.sleepMenu->mSleep->actions()) rows << a->text();
    EXPECT_EQ(rows, (QStringList{"15 minutes", "30 minutes", "45 minutes", "60 minutes", "90 minutes", "Off"}));
    const QList<QAction*>& mnu = window.sleepMenu->mnuSleep;
    EXPECT_TRUE(mnu[SleepTimerMenu::kOff]->isChecked());

    mnu[1]->trigger();
    EXPECT_TRUE(window.sleepTimer.running());
    EXPECT_EQ(window.sleepTimer.remainingText(), QStringLiteral("30:00"));
    EXPECT_TRUE(mnu[1]->isChecked());
    EXPECT_FALSE(mnu[SleepTimerMenu::kOff]->isChecked());
    mnu[4]->trigger();
    EXPECT_EQ(window.sleepTimer.remainingText(), QStringLiteral("1:30:00"));
    EXPECT_FALSE(mnu[1]->isChecked());
    mnu[SleepTimerMenu::kOff]->trigger();
    EXPECT_FALSE(window.sleepTimer.running());
    // A timer that ends by itself gives the check back to "Off".
    mnu[0]->trigger();
    window.sleepTimer.cancel();
    EXPECT_TRUE(mnu[SleepTimerMenu::kOff]->isChecked());
}

TEST_F(SleepTimerWindowTest, TheStatusLineShowsTheTimeLeftAfterItsFourTextsOnlyWhileATimerRuns)
{
    wmp->currentMedia = true;
    wmp->title = QStringLiteral("Song");
    wmp->statusText = QStringLiteral("Playing");
    auto cycle = [this](int ticks) {
        QStringList shown;
        for (int i = 0; i < ticks; ++i) {
            window.playback.timInfo_Timer();
            shown << window.lblStatus->text();
        }
        return shown;
    };
    window.itInfoStep = 0;
    const QStringList plain = cycle(5);
    EXPECT_EQ(plain[0], QStringLiteral("Song"));
    EXPECT_EQ(plain[4], QStringLiteral("Song"));

    window.sleepMenu->mnuSleep[0]->trigger();
    window.itInfoStep = 0;
    const QStringList timed = cycle(6);
    EXPECT_EQ(timed.mid(0, 4), plain.mid(0, 4)) << "the four texts keep their places";
    EXPECT_TRUE(timed[4].startsWith(QStringLiteral("Sleep timer: 1"))) << timed[4].toStdString();
    EXPECT_TRUE(timed[4].endsWith(QStringLiteral(" left")));
    EXPECT_EQ(timed[5], QStringLiteral("Song"));

    // Cancelled while the next text would be the time left: the title comes instead.
    cycle(3);
    EXPECT_EQ(window.itInfoStep, 4);
    window.sleepMenu->mnuSleep[SleepTimerMenu::kOff]->trigger();
    EXPECT_EQ(cycle(1), QStringList{QStringLiteral("Song")});
    EXPECT_EQ(window.itInfoStep, 1);
}

TEST_F(SleepTimerWindowTest, TheIconsTipCarriesTheTimeLeftWhileATimerRuns)
{
    window.show();
    window.sleepMenu->mnuSleep[2]->trigger();
    window.Minimise();
    ASSERT_TRUE(tray.shown);
    EXPECT_EQ(tray.tip, QStringLiteral("Velmoria - Rare KLX Player\nSleep timer: 45:00 left"));
    window.sleepMenu->mnuSleep[SleepTimerMenu::kOff]->trigger();
    EXPECT_EQ(tray.tip, QStringLiteral("Velmoria - Rare KLX Player"));
    window.Restore();
}

TEST_F(SleepTimerWindowTest, ClosingCancelsTheTimerAndGivesTheVolumeBackWithoutAStop)
{
    window.sldVolume->setValue(70);
    wmp->state = 3;
    window.sleepTimer.start(3000, 3000);
    ASSERT_TRUE(QTest::qWaitFor([this] { return wmp->volume() < 70; }, 2500));
    wmp->calls.clear();
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(tray.shown);
    tray.calls.clear();
    window.close();
    EXPECT_EQ(tray.calls.value(0), QStringLiteral("remove")) << "the icon goes first";
    EXPECT_FALSE(window.sleepTimer.running());
    EXPECT_EQ(wmp->calls.value(0), QStringLiteral("setVolume 70"));
    EXPECT_EQ(wmp->volume(), 70);
    QTest::qWait(50);
    EXPECT_EQ(wmp->calls.filter(QStringLiteral("setVolume")).size(), 1);
}

}  // namespace
