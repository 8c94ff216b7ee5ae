// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's media controls over the real main window and its modules, with the
// platform's doubles: what they read, what they may do, and each change told once.
#include "player/mpris/MainWindowMprisHost.h"
#include "player/mpris/MprisPlayer.h"
#include "PlayerFixture.h"
#include "controls/Slider.h"
#include "player/shell/frmMAIN.h"
#include "player/browser/modIE.h"
#include "player/dialogs/frmURL.h"
#include "player/sleep/SleepTimerMenu.h"

#include <QDBusObjectPath>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <QBuffer>
#include <limits>

namespace {

class MprisTest : public WindowFixture {
protected:
    MprisTest()
    {
        window.playback.setObserver(&mpris);
        wmp->title = QStringLiteral("Station - Song");
        // The flag store holds Canada's flag (the pictures are the program's, not here).
        QPixmap canada(24, 24);
        canada.fill(Qt::red);
        window.imgFlags[11]->setPixmap(canada);
    }
    ~MprisTest() override { window.playback.setObserver(nullptr); }

    // A channel link clicked and the stream under way, as the control reports it.
    void playChannel(const QString& linkText, const QString& name = QStringLiteral("radio1.mp3"))
    {
        window.channelList.PlayChannel(name, linkText);
        wmp->currentMedia = true;
        wmp->emitPlayStateChange(3);
    }
    QVariantMap changes(const QSignalSpy& spy, qsizetype i) const { return spy.at(i).at(1).toMap(); }

    QTemporaryDir flags;
    MainWindowMprisHost host{window, flags.path()};
    MprisPlayer mpris{host};
};

// A country outside the flag table: its flag from the machine's set is the art too.
TEST_F(MprisTest, AFlagOfTheMachinesSetIsTheArtToo)
{
    countries.list = QByteArray(R"({"3166-1": [{"alpha_2": "BR", "name": "Brazil"}]})");
    QImage green(32, 24, QImage::Format_RGB32);
    green.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    green.save(&buffer, "PNG");
    countries.flags.insert(QStringLiteral("br"), png);
    playChannel(QStringLiteral("Brazil - Some Radio"));
    ASSERT_FALSE(window.imgFlag->pixmap().isNull());
    const QString art = mpris.metadata().value("mpris:artUrl").toString();
    EXPECT_EQ(QUrl(art).toLocalFile(), flags.path() + QStringLiteral("/flag-br.png"));
    EXPECT_EQ(QImage(QUrl(art).toLocalFile()).convertToFormat(QImage::Format_ARGB32),
              window.imgFlag->pixmap().toImage().convertToFormat(QImage::Format_ARGB32));
    playChannel(QStringLiteral("Atlantis - Deep"));
    EXPECT_FALSE(mpris.metadata().contains("mpris:artUrl"));
}

TEST_F(MprisTest, PlayStatesBecomeTheDesktopsThree)
{
    struct Case { int state; const char* status; };
    for (const Case& c : {Case{3, "Playing"}, Case{6, "Playing"}, Case{9, "Playing"}, Case{11, "Playing"},
                          Case{2, "Paused"}, Case{1, "Stopped"}, Case{8, "Stopped"}, Case{10, "Stopped"},
                          Case{0, "Stopped"}}) {
        wmp->emitPlayStateChange(c.state);
        EXPECT_EQ(mpris.playbackStatus(), QString::fromLatin1(c.status)) << c.state;
    }
}

TEST_F(MprisTest, MetadataFollowsTheIndicatorsAndTheStatusLinesTitle)
{
    QSignalSpy told(&mpris, &MprisPlayer::propertiesChanged);
    playChannel(QStringLiteral("Canada - Maple Classics"));
    QVariantMap m = mpris.metadata();
    EXPECT_EQ(m.value("xesam:url").toString(), modIE::ListServerAddress() + QStringLiteral("/streams/radio1.mp3"));
    EXPECT_EQ(m.value("xesam:artist").toStringList(), QStringList{"Canada"});
    EXPECT_EQ(m.value("xesam:album").toString(), QStringLiteral("Maple Classics"));
    EXPECT_FALSE(m.contains("xesam:title"));   // not yet on the status line
    const QString art = m.value("mpris:artUrl").toString();
    ASSERT_TRUE(art.startsWith("file://")) << art.toStdString();
    EXPECT_EQ(QImage(QUrl(art).toLocalFile()).size(), window.imgFlag->pixmap().size());
    const QString track = m.value("mpris:trackid").value<QDBusObjectPath>().path();
    EXPECT_TRUE(track.startsWith("/org/velmoria/")) << track.toStdString();

    // The title reaches the desktop when the status line shows it, not before.
    const qsizetype before = told.count();
    window.playback.timInfo_Timer();
    ASSERT_EQ(window.lblStatus->text(), QStringLiteral("Station - Song"));
    EXPECT_EQ(mpris.metadata().value("xesam:title").toString(), QStringLiteral("Station - Song"));
    ASSERT_EQ(told.count(), before + 1);
    EXPECT_EQ(changes(told, before).keys(), QStringList{"Metadata"});
    // The other steps of the cycle change nothing the desktop sees.
    for (int i = 0; i < 3; ++i) window.playback.timInfo_Timer();
    EXPECT_EQ(told.count(), before + 1);

    // A second channel is a new track, without the first one's title.
    playChannel(QStringLiteral("Czech - Bohemia Beat"), QStringLiteral("radio2.ogg"));
    m = mpris.metadata();
    EXPECT_NE(m.value("mpris:trackid").value<QDBusObjectPath>().path(), track);
    EXPECT_FALSE(m.contains("xesam:title"));
    EXPECT_EQ(m.value("xesam:album").toString(), QStringLiteral("Bohemia Beat"));

    // Stopped: no track, and the change told with the status.
    told.clear();
    wmp->emitPlayStateChange(1);
    EXPECT_EQ(mpris.metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(changes(told, 0).value("PlaybackStatus").toString(), QStringLiteral("Stopped"));
    EXPECT_TRUE(changes(told, 0).contains("Metadata"));
    EXPECT_EQ(changes(told, 0).value("CanPause").toBool(), false);
}

TEST_F(MprisTest, VolumeGoesThroughTheSliderBothWays)
{
    QSignalSpy told(&mpris, &MprisPlayer::propertiesChanged);
    struct Case { double set; int slider; };
    for (const Case& c : {Case{0.3, 30}, Case{1.0, 100}, Case{1.7, 100}, Case{-0.5, 0}, Case{0.555, 56}}) {
        mpris.setVolume(c.set);
        EXPECT_EQ(window.sldVolume->Value(), c.slider) << c.set;
        EXPECT_EQ(wmp->vol, c.slider) << c.set;
        EXPECT_DOUBLE_EQ(mpris.volume(), c.slider / 100.0);
    }
    mpris.setVolume(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(window.sldVolume->Value(), 56);
    // A change at the window reaches the desktop once.
    told.clear();
    window.sldVolume->setValue(20);
    ASSERT_EQ(told.count(), 1);
    EXPECT_DOUBLE_EQ(changes(told, 0).value("Volume").toDouble(), 0.2);
    window.sldVolume->setValue(20);
    EXPECT_EQ(told.count(), 1);
}

TEST_F(MprisTest, PlayPauseStopsALiveStreamAndPlaysTheLastChannelAgain)
{
    // Nothing played yet: nothing to play.
    EXPECT_FALSE(mpris.canPlay());
    mpris.playPause();
    EXPECT_EQ(wmp->count(QStringLiteral("setURL ") + modIE::ListServerAddress() + QStringLiteral("/streams/radio1.mp3")), 0);

    playChannel(QStringLiteral("Canada - Maple Classics"));
    EXPECT_TRUE(mpris.canPause());
    mpris.playPause();   // a live stream cannot pause: it stops
    EXPECT_EQ(wmp->state, 1);
    wmp->emitPlayStateChange(1);
    EXPECT_EQ(window.lblInfo[0]->text(), QStringLiteral("Country: Not selected"));
    EXPECT_TRUE(mpris.canPlay());

    wmp->calls.clear();
    mpris.playPause();   // the last channel again, with its indicators
    EXPECT_EQ(wmp->count(QStringLiteral("setURL ") + modIE::ListServerAddress() + QStringLiteral("/streams/radio1.mp3")), 1);
    EXPECT_EQ(window.lblInfo[0]->text(), QStringLiteral(" Country: Canada"));
    EXPECT_EQ(window.lblInfo[1]->text(), QStringLiteral(" Channel: Maple Classics"));
    wmp->emitPlayStateChange(3);

    // Play while playing and Pause while stopped change nothing.
    wmp->calls.clear();
    mpris.play();
    EXPECT_TRUE(wmp->calls.isEmpty());
    mpris.stop();
    EXPECT_EQ(wmp->state, 1);
    wmp->emitPlayStateChange(1);
    wmp->calls.clear();
    mpris.pause();
    EXPECT_TRUE(wmp->calls.isEmpty());
}

// Open URL: the desktop sees the address opened, not the playlist it was wrapped in, and
// Play after Stop plays that address again, not the list's last channel.
TEST_F(MprisTest, AnAddressOpenedByHandIsWhatTheDesktopShowsAndPlaysAgain)
{
    const QString address = QStringLiteral("http://radio.example:8000/live");
    const QString radio1 = QStringLiteral("setURL ") + modIE::ListServerAddress() + QStringLiteral("/streams/radio1.mp3");
    const auto playlistHandedOver = [&] {
        qsizetype n = 0;
        for (const QString& call : wmp->calls)
            if (call.startsWith(QStringLiteral("setURL ")) && call.endsWith(QStringLiteral("/custom.asx"))) ++n;
        return n;
    };
    playChannel(QStringLiteral("Canada - Maple Classics"));
    const QString channelTrack = mpris.metadata().value("mpris:trackid").value<QDBusObjectPath>().path();

    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<frmURL*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->cboUrl->setEditText(address);
        QTest::keyClick(dialog->cboUrl->lineEdit(), Qt::Key_Return);
    });
    wmp->calls.clear();
    window.ShowOpenUrlDialog();
    ASSERT_EQ(playlistHandedOver(), 1) << wmp->calls.join(QLatin1Char('\n')).toStdString();
    wmp->emitPlayStateChange(3);
    QVariantMap m = mpris.metadata();
    EXPECT_EQ(m.value("xesam:url").toString(), address);
    EXPECT_EQ(m.value("xesam:title").toString(), address);
    EXPECT_FALSE(m.contains("xesam:album"));
    EXPECT_NE(m.value("mpris:trackid").value<QDBusObjectPath>().path(), channelTrack);

    mpris.stop();
    wmp->emitPlayStateChange(1);
    wmp->calls.clear();
    mpris.play();
    EXPECT_EQ(wmp->count(radio1), 0);
    EXPECT_EQ(playlistHandedOver(), 1);
    wmp->emitPlayStateChange(3);
    EXPECT_EQ(mpris.metadata().value("xesam:url").toString(), address);

    // A channel after it: the list's channel is the one shown and played again.
    playChannel(QStringLiteral("Canada - Maple Classics"));
    EXPECT_EQ(mpris.metadata().value("xesam:url").toString(), modIE::ListServerAddress() + QStringLiteral("/streams/radio1.mp3"));
    mpris.stop();
    wmp->emitPlayStateChange(1);
    wmp->calls.clear();
    mpris.play();
    EXPECT_EQ(wmp->count(radio1), 1);
    EXPECT_EQ(playlistHandedOver(), 0);
}

TEST_F(MprisTest, RaiseBringsTheWindowBackAndQuitClosesIt)
{
    window.showMinimized();
    mpris.raise();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    mpris.quit();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(wmp->calls.contains(QStringLiteral("close")));
}

} // namespace

namespace {

// The sleep timer's time left where desktop applets look (the artists' line) and in the
// comment, in whole minutes; gone when the timer ends, and never on a stopped player.
TEST_F(MprisTest, TheSleepTimersTimeLeftGoesWithTheArtistsWhileItRuns)
{
    QObject::connect(&window.sleepTimer, &SleepTimer::changed, &mpris, &MprisPlayer::sleepTimerChanged);
    QSignalSpy changed(&mpris, &MprisPlayer::propertiesChanged);
    window.sleepMenu->mnuSleep[0]->trigger();
    EXPECT_TRUE(changed.isEmpty()) << "nothing plays: nothing to show";
    playChannel(QStringLiteral("Canada - Maple Classics"));
    QVariantMap m = mpris.metadata();
    EXPECT_EQ(m.value("xesam:artist").toStringList(),
              (QStringList{QStringLiteral("Canada"), QStringLiteral("Sleep timer: 15 min left")}));
    EXPECT_EQ(m.value("xesam:comment").toStringList(), QStringList{QStringLiteral("Sleep timer: 15 min left")});
    EXPECT_EQ(m.value("xesam:album").toString(), QStringLiteral("Maple Classics"));

    changed.clear();
    window.sleepMenu->mnuSleep[SleepTimerMenu::kOff]->trigger();
    ASSERT_EQ(changed.size(), 1);
    m = changes(changed, 0).value("Metadata").toMap();
    EXPECT_EQ(m.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Canada")});
    EXPECT_FALSE(m.contains("xesam:comment"));
}

}  // namespace
