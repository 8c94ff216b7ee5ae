// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/mpris/MprisAdaptors.h"

#include "player/mpris/MprisPlayer.h"

MprisRootAdaptor::MprisRootAdaptor(QObject* object, MprisPlayer& player) : QDBusAbstractAdaptor(object), m_player(player) {}
void MprisRootAdaptor::Raise() { m_player.raise(); }
void MprisRootAdaptor::Quit() { m_player.quit(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* object, MprisPlayer& player) : QDBusAbstractAdaptor(object), m_player(player) {}
QString MprisPlayerAdaptor::PlaybackStatus() const { return m_player.playbackStatus(); }
QVariantMap MprisPlayerAdaptor::Metadata() const { return m_player.metadata(); }
double MprisPlayerAdaptor::Volume() const { return m_player.volume(); }
void MprisPlayerAdaptor::setVolume(double volume) { m_player.setVolume(volume); }
bool MprisPlayerAdaptor::CanPlay() const { return m_player.canPlay(); }
bool MprisPlayerAdaptor::CanPause() const { return m_player.canPause(); }
void MprisPlayerAdaptor::Pause() { m_player.pause(); }
void MprisPlayerAdaptor::PlayPause() { m_player.playPause(); }
void MprisPlayerAdaptor::Stop() { m_player.stop(); }
void MprisPlayerAdaptor::Play() { m_player.play(); }
