// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/unit/player/PlayerFixture.h"
#include "controls/WrapLabel.h"
#include "controls/QxProgress.h"
#include "controls/Slider.h"
#include "player/shell/frmMAIN.h"
#include "controls/imgButtonX.h"
#include "player/browser/modIE.h"

#include <QLabel>
#include <QRegularExpression>

namespace {

class PlaybackTest : public WindowFixture {
protected:
    QString status() const { return window.lblStatus->text(); }
    QString streamFolder() const { return modIE::ListServerAddress() + QStringLiteral("/streams/"); }
};

TEST_F(PlaybackTest, LoadSetsThePlayerUpAndStartsTheListTimer)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmoria - Rare KLX Player"));
    // The six settings, each said out loud and in this order, whatever the player held.
    const QStringList settings{"setEnabled true", "setEnableContextMenu false", "setEnableErrorDialogs false",
                               "setAutoStart true", "setFullScreen false", "setStretchToFit false"};
    const QStringList said = wmp->calls.filter(QRegularExpression(QStringLiteral(
        "^set(Enabled|EnableContextMenu|EnableErrorDialogs|AutoStart|FullScreen|StretchToFit) ")));
    EXPECT_EQ(said.join(u'|').toStdString(), settings.join(u'|').toStdString());
    EXPECT_TRUE(wmp->enabled);
    EXPECT_FALSE(wmp->enableContextMenu);
    EXPECT_FALSE(wmp->enableErrorDialogs);
    EXPECT_TRUE(wmp->autoStart);
    EXPECT_FALSE(wmp->full);
    EXPECT_FALSE(wmp->stretch);
    EXPECT_EQ(window.sldVolume->Value(), wmp->vol);
    EXPECT_TRUE(window.timList.isActive());
    EXPECT_FALSE(window.timInfo.isActive());
    EXPECT_EQ(window.timList.interval(), 500);
    EXPECT_EQ(window.timInfo.interval(), 2000);
    EXPECT_EQ(window.timDuration.interval(), 50);
    EXPECT_EQ(window.timProxy.interval(), 400);
}

TEST_F(PlaybackTest, PlayStopsFirstAndAppendsTheNameUnchanged)
{
    window.itInfoStep = 2;
    window.sldProgress->setValue(40);
    for (const QString& name : {QStringLiteral("radio1.mp3"), QStringLiteral("a b \"q\" ../x"), QString()}) {
        wmp->calls.clear();
        window.playback.wmp_Play(name);
        ASSERT_GE(wmp->calls.size(), 2);
        EXPECT_EQ(wmp->calls.first(), QStringLiteral("stop"));
        EXPECT_EQ(wmp->url, streamFolder() + name);
        EXPECT_EQ(window.itInfoStep, 0);
        EXPECT_EQ(window.sldProgress->Value(), 0);
        EXPECT_TRUE(window.timInfo.isActive());
        EXPECT_FALSE(window.timDuration.isActive());
    }
}

TEST_F(PlaybackTest, StatusCycleShowsFourTextsInTurn)
{
    wmp->currentMedia = true;
    wmp->title = QStringLiteral("Morning <b>Tone</b> \x07\r\n&amp;");
    wmp->statusText = QStringLiteral("Playing");
    const QString count = QStringLiteral("Currently there are %1 channels in the list.");

    struct Step { int links; const char* count; };
    for (const Step step : {Step{-1, ""}, Step{3, "0"}, Step{40, "39"}}) {
        if (step.links >= 0) {
            web->linksLength = step.links;
            window.channelList.DocumentComplete(QString());
        }
        window.playback.wmp_Play(QStringLiteral("x"));
        wmp->currentMedia = true;
        wmp->statusText = QStringLiteral("Playing");
        window.playback.timInfo_Timer();
        EXPECT_TRUE(window.timDuration.isActive());
        EXPECT_EQ(status(), wmp->title);                      // plain text, as it came
        EXPECT_EQ(window.lblStatus->textFormat(), Qt::PlainText);
        window.playback.timInfo_Timer();
        EXPECT_EQ(status(), QStringLiteral("Status: Playing"));
        window.playback.timInfo_Timer();
        EXPECT_EQ(status(), QStringLiteral("Visit ") + modIE::ListServerAddress() + QStringLiteral("/ for more informations..."));
        window.playback.timInfo_Timer();
        EXPECT_EQ(status(), count.arg(QString::fromLatin1(step.count)));
        window.playback.timInfo_Timer();
        EXPECT_EQ(status(), wmp->title);
    }
}

TEST_F(PlaybackTest, TitleStepKeepsTheLineWithoutMedia)
{
    window.lblStatus->setText(QStringLiteral("before"));
    wmp->currentMedia = false;
    window.playback.timInfo_Timer();
    EXPECT_EQ(status(), QStringLiteral("before"));
    EXPECT_EQ(window.itInfoStep, 1);
}

TEST_F(PlaybackTest, ProgressFollowsPositionAndDuration)
{
    wmp->currentMedia = true;
    struct Tick { const char* duration; double position; int max; int value; };
    // A live stream's duration 0 is refused and the old Max stays; positions round half to even.
    for (const Tick t : {Tick{"0", 42.5, 100, 42}, Tick{"0", 150.0, 100, 100}, Tick{"300", 150.5, 300, 150},
                         Tick{"300", 151.5, 300, 152}, Tick{"abc", 10.0, 300, 10}, Tick{"299.5", 299.5, 300, 300}}) {
        wmp->duration = QString::fromLatin1(t.duration);
        wmp->position = t.position;
        window.playback.timDuration_Timer();
        EXPECT_EQ(window.sldProgress->Max(), t.max) << t.duration << " " << t.position;
        EXPECT_EQ(window.sldProgress->Value(), t.value) << t.duration << " " << t.position;
        EXPECT_EQ(window.sldProgress->Min(), 0);
    }
}

// The information line's change is laid just after a turn of the position, so that the
// bar and the line move in one repaint.
TEST_F(PlaybackTest, InformationLineFollowsThePositionsTurns)
{
    wmp->currentMedia = true;
    wmp->duration = QStringLiteral("0");
    struct Case { int left; int expectedAtLeast; int expectedAtMost; };
    // Left until the line's next change when the position turns, and what is left after.
    for (const Case c : {Case{1700, 1950, 2010}, Case{1300, 950, 1010}, Case{1980, 1900, 1980}, Case{1030, 950, 1030}}) {
        wmp->position = 10.0;
        window.playback.timDuration_Timer();
        window.timInfo.start(c.left);
        wmp->position = 11.0;
        window.playback.timDuration_Timer();
        const int left = window.timInfo.remainingTime();
        EXPECT_GE(left, c.expectedAtLeast) << c.left;
        EXPECT_LE(left, c.expectedAtMost) << c.left;
    }
    // No turn, no move; a moved line keeps a two-second beat from its next change on, and
    // moves the bar itself.
    window.timInfo.start(1700);
    window.playback.timDuration_Timer();
    EXPECT_LE(window.timInfo.remainingTime(), 1700);
    wmp->position = 12.0;
    window.playback.timDuration_Timer();
    EXPECT_NE(window.timInfo.interval(), PlaybackController::kInfoMs);
    wmp->position = 13.0;
    window.playback.timInfo_Timer();
    EXPECT_EQ(window.timInfo.interval(), PlaybackController::kInfoMs);
    EXPECT_EQ(window.sldProgress->Value(), 13);
}

TEST_F(PlaybackTest, PlayStateSwitchesBetweenLogoAndPlayerView)
{
    window.show();
    window.lblInfo[0]->setText(QStringLiteral(" Country: Serbia"));
    window.imgFlag->setPixmap(QPixmap(4, 4));
    for (int state : {3, 6, 9, 2}) {
        wmp->emitPlayStateChange(state);
        EXPECT_TRUE(window.lblStatus->isVisible()) << state;
        for (QWidget* w : std::initializer_list<QWidget*>{window.imgLogo, window.imgMbDonate, window.lblDown,
                                                           window.lblCompany, window.lblVersion})
            EXPECT_FALSE(w->isVisible()) << state;
    }
    wmp->calls.clear();
    wmp->emitPlayStateChange(1);
    EXPECT_EQ(wmp->calls, (QStringList{QStringLiteral("stop"), QStringLiteral("close")}));
    EXPECT_FALSE(window.lblStatus->isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{window.imgLogo, window.imgMbDonate, window.lblDown,
                                                       window.lblCompany, window.lblVersion})
        EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(window.imgFlag->pixmap().isNull());
    EXPECT_EQ(window.lblInfo[0]->text(), QStringLiteral("Country: Not selected"));
    EXPECT_EQ(window.lblInfo[1]->text(), QStringLiteral("Channel: Not selected"));
}

TEST_F(PlaybackTest, StopButtonStopsAndShowsThePlayersStatus)
{
    window.playback.wmp_Play(QStringLiteral("x"));
    window.playback.timInfo_Timer();
    wmp->stoppedStatus = QStringLiteral("Stopped");
    window.playback.cmdStop_Click();
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
    EXPECT_FALSE(window.timInfo.isActive());
    EXPECT_FALSE(window.timDuration.isActive());
    EXPECT_EQ(window.sldProgress->Value(), 0);
}

}

namespace {

TEST_F(PlaybackTest, VolumeSliderDrivesThePlayerAndTellsWhilePlaying)
{
    window.lblStatus->setText(QStringLiteral("title"));
    wmp->statusText = QStringLiteral("Stopped");
    window.sldVolume->setValue(30);
    EXPECT_EQ(wmp->vol, 30);
    EXPECT_EQ(status(), QStringLiteral("title"));
    wmp->statusText = QStringLiteral("playing radio");
    window.sldVolume->setValue(70);
    EXPECT_EQ(status(), QStringLiteral("Volume: 70%"));
}

TEST_F(PlaybackTest, MuteButtonTogglesAndShowsTheMatchingFace)
{
    window.imgMute[0]->setPixmap(QPixmap(43, 70));
    QPixmap muted(43, 70);
    muted.fill(Qt::red);
    window.imgMute[1]->setPixmap(muted);
    window.playback.cmdMute_Click();
    EXPECT_TRUE(wmp->muted);
    EXPECT_EQ(window.cmdMute->PictureUp().toImage(), muted.toImage());
    window.playback.cmdMute_Click();
    EXPECT_FALSE(wmp->muted);
    EXPECT_NE(window.cmdMute->PictureUp().toImage(), muted.toImage());
}

}
