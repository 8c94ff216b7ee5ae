// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/mpris/MprisPlayer.h"

#include "player/mpris/IMprisHost.h"

#include <QDBusObjectPath>
#include <QUrl>
#include <algorithm>
#include <cmath>

const QString MprisPlayer::kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString MprisPlayer::kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

namespace {
// Play states of the control: a stream on its way or under way plays, for the desktop.
QString statusOf(int state)
{
    switch (state) {
    case 3: case 6: case 7: case 9: case 11: return QStringLiteral("Playing");
    case 2: return QStringLiteral("Paused");
    default: return QStringLiteral("Stopped");
    }
}
}

MprisPlayer::MprisPlayer(IMprisHost& host, QObject* parent) : QObject(parent), m_host(host)
{
    m_volume = m_host.volume();
    m_metadata = currentMetadata();
}

double MprisPlayer::volume() const { return m_host.volume() / 100.0; }

void MprisPlayer::setVolume(double volume)
{
    if (!std::isfinite(volume)) return;
    m_host.setVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0)));
}

void MprisPlayer::raise() { m_host.raiseWindow(); }
void MprisPlayer::quit() { m_host.closeWindow(); }
void MprisPlayer::stop() { m_host.stopPlayback(); }

void MprisPlayer::play()
{
    if (m_status == QLatin1String("Paused") && m_host.resumePlayback()) return;
    if (m_status != QLatin1String("Playing")) m_host.playLastChannel();
}

// A live stream the player cannot hold in place is stopped instead.
void MprisPlayer::pause()
{
    if (m_status == QLatin1String("Playing") && !m_host.pausePlayback()) m_host.stopPlayback();
}

void MprisPlayer::playPause()
{
    if (m_status == QLatin1String("Playing")) pause();
    else play();
}

void MprisPlayer::streamStarted(const QString&)
{
    ++m_track;
    m_hasPlayed = true;
    m_title.clear();
    refresh();
}

void MprisPlayer::playStateChanged(int state)
{
    m_status = statusOf(state);
    if (m_status == QLatin1String("Stopped")) m_title.clear();
    refresh();
}

void MprisPlayer::titleShown(const QString& title)
{
    m_title = title;
    refresh();
}

void MprisPlayer::volumeChanged(int) { refresh(); }

QVariantMap MprisPlayer::currentMetadata() const
{
    QVariantMap m;
    if (m_status == QLatin1String("Stopped")) {
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return m;
    }
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/velmoria/Velmoria/track/%1").arg(m_track))));
    // An address opened by hand: the player holds only the playlist it was wrapped in.
    const QString opened = m_host.openedAddress();
    const QString title = m_title.isEmpty() ? opened : m_title;
    if (!title.isEmpty()) m.insert(QStringLiteral("xesam:title"), title);
    const QString url = opened.isEmpty() ? m_host.streamUrl() : opened;
    if (!url.isEmpty()) m.insert(QStringLiteral("xesam:url"), url);
    if (!opened.isEmpty()) return m;   // the indicators belong to the list's channels
    const QString country = m_host.country();
    if (!country.isEmpty()) m.insert(QStringLiteral("xesam:artist"), QStringList{country});
    const QString channel = m_host.channel();
    if (!channel.isEmpty()) m.insert(QStringLiteral("xesam:album"), channel);
    const QString flag = m_host.flagPicture();
    if (!flag.isEmpty()) m.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(flag).toString());
    return m;
}

// Desktops' media applets show the title and the artists, nothing else: the time left
// goes last among the artists, and into the comment for whoever reads the metadata.
void MprisPlayer::addSleepTimer(QVariantMap& metadata) const
{
    if (m_status == QLatin1String("Stopped")) return;
    const QString left = m_host.sleepTimerText();
    if (left.isEmpty()) return;
    const QString artist = QStringLiteral("xesam:artist");
    metadata.insert(artist, metadata.value(artist).toStringList() << left);
    metadata.insert(QStringLiteral("xesam:comment"), QStringList{left});
}

void MprisPlayer::refresh()
{
    QVariantMap changed;
    QVariantMap metadata = currentMetadata();
    addSleepTimer(metadata);
    if (metadata != m_metadata) {
        m_metadata = metadata;
        changed.insert(QStringLiteral("Metadata"), m_metadata);
    }
    if (m_status != m_shownStatus) {
        m_shownStatus = m_status;
        changed.insert(QStringLiteral("PlaybackStatus"), m_status);
    }
    if (canPlay() != m_canPlay) {
        m_canPlay = canPlay();
        changed.insert(QStringLiteral("CanPlay"), m_canPlay);
    }
    if (canPause() != m_canPause) {
        m_canPause = canPause();
        changed.insert(QStringLiteral("CanPause"), m_canPause);
    }
    const int v = m_host.volume();
    if (v != m_volume) {
        m_volume = v;
        changed.insert(QStringLiteral("Volume"), volume());
    }
    if (!changed.isEmpty()) emit propertiesChanged(kPlayerInterface, changed);
}
