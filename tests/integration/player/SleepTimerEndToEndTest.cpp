// SPDX-License-Identifier: GPL-3.0-or-later
// The sleep timer in the real player, shortened through its own start: a channel plays,
// the time left joins the status line's cycle, the player's volume falls over the fade
// while the slider stays, then the stopped view, and the next play has the slider's volume.
#include "tests/integration/player/PlayerDriver.h"
#include "controls/Slider.h"
#include "player/sleep/SleepTimer.h"
#include "player/sleep/SleepTimerMenu.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

bool logoView(frmMAIN& w) { return w.imgLogo->isVisible() && !w.lblStatus->isVisible(); }

TEST(SleepTimerEndToEnd, FadesTheStreamOutStopsItAndTheNextPlayHasTheSlidersVolume)
{
    PlayerDriver player;
    ASSERT_FALSE(player.status.has_value());
    frmMAIN& w = player.window();
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.listShown(); }, 20000));
    w.sldVolume->setValue(80);
    ASSERT_EQ(player.media().volume(), 80);
    ASSERT_TRUE(player.clickLink(QStringLiteral("Canada - Maple Classics")));
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.media().playState() == 3; }, 15000))
        << player.media().status().toStdString();

    // 16 s with a 4 s fade: the cycle's four texts (2 s each, the line's beat laid on the
    // position's turns once), then the time left as a fifth, before the fade.
    w.sleepTimer.start(16000, 4000);
    QStringList shown;
    ASSERT_TRUE(PlayerDriver::waitUntil([&] {
        if (shown.isEmpty() || shown.last() != w.lblStatus->text()) shown << w.lblStatus->text();
        return w.lblStatus->text().startsWith(QStringLiteral("Sleep timer: "));
    }, 13500)) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(w.lblStatus->text().endsWith(QStringLiteral(" left")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Velmoria Test FM - Morning Tone"))) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(player.media().volume(), 80) << "no fade before the last seconds";

    // The player's own volume as the fade runs; the slider meanwhile.
    QList<int> volumes;
    bool sliderStayed = true;
    ASSERT_TRUE(PlayerDriver::waitUntil([&] {
        const int v = player.media().volume();
        if (player.media().playState() == 3 && (volumes.isEmpty() || volumes.last() != v)) volumes << v;
        sliderStayed = sliderStayed && w.sldVolume->Value() == 80;
        return !w.sleepTimer.running();
    }, 8000));
    EXPECT_TRUE(sliderStayed);
    ASSERT_GE(volumes.size(), 5) << "a fade in steps";
    EXPECT_EQ(volumes.first(), 80);
    for (qsizetype i = 1; i < volumes.size(); ++i) EXPECT_LT(volumes[i], volumes[i - 1]);
    EXPECT_LE(volumes.last(), 20) << "the volume fell to near silence while playing";

    EXPECT_TRUE(PlayerDriver::waitUntil([&] { return logoView(w); }, 5000)) << "the stopped view";
    EXPECT_EQ(w.lblInfo[1]->text(), QStringLiteral("Channel: Not selected"));
    EXPECT_EQ(w.sldVolume->Value(), 80);
    EXPECT_EQ(player.media().volume(), 80);
    EXPECT_FALSE(w.timInfo.isActive());
    EXPECT_TRUE(w.sleepMenu->mnuSleep.last()->isChecked()) << "Off";

    // The next play has the slider's volume.
    ASSERT_TRUE(player.clickLink(QStringLiteral("Canada - Maple Classics")));
    ASSERT_TRUE(PlayerDriver::waitUntil([&] { return player.media().playState() == 3; }, 15000));
    EXPECT_EQ(player.media().volume(), 80);
    player.pressStop();
    EXPECT_TRUE(PlayerDriver::waitUntil([&] { return logoView(w); }, 5000));
}

}  // namespace
