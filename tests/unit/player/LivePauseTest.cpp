// SPDX-License-Identifier: GPL-3.0-or-later
// Pausing live radio from the window and from the desktop's media controls, on the real
// main window with a player double that can hold a stream.
#include "controls/imgButtonX.h"
#include "player/mpris/MainWindowMprisHost.h"
#include "player/mpris/MprisPlayer.h"
#include "player/shell/frmMAIN.h"
#include "tests/unit/player/PlayerFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class LivePauseTest : public WindowFixture {
protected:
    LivePauseTest()
    {
        window.playback.setObserver(&mpris);
        wmp->canPause = true;
        wmp->title = QStringLiteral("Station - First");
    }
    ~LivePauseTest() override { window.playback.setObserver(nullptr); }
    void playChannel()
    {
        window.channelList.PlayChannel(QStringLiteral("radio1.mp3"), QStringLiteral("Canada - Maple Classics"));
        wmp->currentMedia = true;
        wmp->emitPlayStateChange(3);
    }
    void space(QWidget* to) { QTest::keyClick(to, Qt::Key_Space); }
    QStringList holdCalls() const
    {
        QStringList out;
        for (const QString& c : wmp->calls)
            if (c == QLatin1String("pause") || c == QLatin1String("play") || c == QLatin1String("goLive")) out << c;
        return out;
    }

    QTemporaryDir flags;
    MainWindowMprisHost host{window, flags.path()};
    MprisPlayer mpris{host};
};

TEST_F(LivePauseTest, SpaceOnTheWindowPausesAndPlaysOn)
{
    // Nothing plays: Space holds nothing.
    space(&window);
    EXPECT_TRUE(holdCalls().isEmpty());
    EXPECT_EQ(wmp->state, 0);

    playChannel();
    space(&window);
    EXPECT_EQ(wmp->state, 2);
    // The player view stays while paused.
    EXPECT_TRUE(window.imgLogo->isHidden());
    EXPECT_FALSE(window.lblStatus->isHidden());
    space(window.lblStatus);
    EXPECT_EQ(wmp->state, 3);
    EXPECT_EQ(holdCalls(), (QStringList{"pause", "play"}));
    EXPECT_EQ(wmp->count(QStringLiteral("stop")), 1);   // only the one before the channel
}

TEST_F(LivePauseTest, SpaceStaysWithAButtonAndATextField)
{
    playChannel();
    auto* field = new QLineEdit(&window);
    field->setAttribute(Qt::WA_InputMethodEnabled);
    space(field);
    EXPECT_EQ(field->text(), QStringLiteral(" "));
    space(window.cmdMute);
    EXPECT_TRUE(holdCalls().isEmpty());
    EXPECT_EQ(wmp->state, 3);
}

TEST_F(LivePauseTest, TheViewMenuRowsPauseShowItAndGoLive)
{
    QAction* pauseRow = window.livePause.mnuPause;
    QAction* liveRow = window.livePause.mnuLive;
    ASSERT_TRUE(pauseRow && liveRow);
    const QList<QAction*> rows = window.mView->actions();
    ASSERT_GE(rows.size(), 6);
    EXPECT_TRUE(rows[3]->isSeparator());
    EXPECT_EQ(rows[4], pauseRow);
    EXPECT_EQ(rows[5], liveRow);
    EXPECT_TRUE(pauseRow->isCheckable());
    // Nothing plays: nothing to pause, nothing to catch up with.
    emit window.mView->aboutToShow();
    EXPECT_FALSE(pauseRow->isEnabled());
    EXPECT_FALSE(liveRow->isEnabled());

    playChannel();
    emit window.mView->aboutToShow();
    EXPECT_TRUE(pauseRow->isEnabled());
    EXPECT_FALSE(pauseRow->isChecked());
    EXPECT_FALSE(liveRow->isEnabled());
    pauseRow->trigger();
    EXPECT_EQ(wmp->state, 2);
    EXPECT_TRUE(pauseRow->isChecked());
    EXPECT_TRUE(liveRow->isEnabled());
    pauseRow->trigger();   // unchecked: on from where it stopped, still behind the station
    EXPECT_EQ(wmp->state, 3);
    EXPECT_FALSE(pauseRow->isChecked());
    EXPECT_TRUE(liveRow->isEnabled());
    liveRow->trigger();
    EXPECT_FALSE(wmp->behindLive());
    EXPECT_FALSE(liveRow->isEnabled());
    EXPECT_EQ(holdCalls(), (QStringList{"pause", "play", "goLive"}));
}

TEST_F(LivePauseTest, TheDesktopsPauseHoldsTheStreamAndPlayGoesOn)
{
    playChannel();
    QSignalSpy told(&mpris, &MprisPlayer::propertiesChanged);
    EXPECT_TRUE(mpris.canPause());
    mpris.pause();
    EXPECT_EQ(wmp->state, 2);
    EXPECT_EQ(mpris.playbackStatus(), QStringLiteral("Paused"));
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last().at(1).toMap().value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    EXPECT_TRUE(mpris.canPlay());
    mpris.playPause();
    EXPECT_EQ(wmp->state, 3);
    mpris.playPause();
    EXPECT_EQ(wmp->state, 2);
    mpris.play();
    EXPECT_EQ(wmp->state, 3);
    EXPECT_EQ(holdCalls(), (QStringList{"pause", "play", "pause", "play"}));
    EXPECT_EQ(wmp->count(QStringLiteral("stop")), 1);
}

TEST_F(LivePauseTest, TheTitleHeardReachesTheLineShowingItAndTheDesktopAtOnce)
{
    playChannel();
    window.playback.timInfo_Timer();   // the title step: the line shows the title
    EXPECT_EQ(window.lblStatus->text(), QStringLiteral("Station - First"));
    wmp->emitTitleChange(QStringLiteral("Station - Second"));
    EXPECT_EQ(window.lblStatus->text(), QStringLiteral("Station - Second"));
    EXPECT_EQ(mpris.metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Station - Second"));
    // Another step on the line: it keeps its text, the desktop learns the title.
    window.playback.timInfo_Timer();
    const QString status = window.lblStatus->text();
    wmp->emitTitleChange(QStringLiteral("Station - Third"));
    EXPECT_EQ(window.lblStatus->text(), status);
    EXPECT_EQ(mpris.metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Station - Third"));
}

} // namespace
