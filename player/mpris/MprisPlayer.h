// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/playback/IPlaybackObserver.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class IMprisHost;

// The player as the desktop's media controls see it (MPRIS2): its playback status, what
// plays, its volume, and the few things they may do. Fed by the playback controller's
// changes; every change of a property is told once through propertiesChanged.
class MprisPlayer : public QObject, public IPlaybackObserver {
    Q_OBJECT
public:
    static const QString kRootInterface;
    static const QString kPlayerInterface;

    explicit MprisPlayer(IMprisHost& host, QObject* parent = nullptr);

    QString playbackStatus() const { return m_status; }
    QVariantMap metadata() const { return m_metadata; }
    double volume() const;
    void setVolume(double volume);
    bool canPlay() const { return m_status == QLatin1String("Playing") || m_hasPlayed; }
    bool canPause() const { return m_status == QLatin1String("Playing"); }

    void raise();
    void quit();
    void stop();
    void play();
    void pause();
    void playPause();

    // IPlaybackObserver
    void streamStarted(const QString& url) override;
    void playStateChanged(int state) override;
    void titleShown(const QString& title) override;
    void volumeChanged(int volume) override;
    // The sleep timer started, counted down or ended.
    void sleepTimerChanged() { refresh(); }

signals:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed);

private:
    void refresh();
    QVariantMap currentMetadata() const;
    void addSleepTimer(QVariantMap& metadata) const;

    IMprisHost& m_host;
    QString m_status = QStringLiteral("Stopped");
    QString m_shownStatus = QStringLiteral("Stopped");
    QVariantMap m_metadata;
    QString m_title;
    int m_volume = -1;
    int m_track = 0;
    bool m_hasPlayed = false;
    bool m_canPlay = false;
    bool m_canPause = false;
};
