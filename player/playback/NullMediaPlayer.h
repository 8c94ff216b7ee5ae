// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IMediaPlayer.h"
#include <QWidget>

// Stands in the video area when the media component could not be loaded: every member
// answers as a player with nothing to play, so the window's code needs no special case.
class NullMediaPlayer : public IMediaPlayer {
public:
    explicit NullMediaPlayer(QWidget* parent) : m_widget(new QWidget(parent)) {
        m_widget->setAutoFillBackground(true);
        QPalette p = m_widget->palette();
        p.setColor(QPalette::Window, Qt::black);
        m_widget->setPalette(p);
    }
    QWidget* widget() override { return m_widget; }
    void setEventSink(IMediaPlayerEvents*) override {}
    bool setURL(const QString&) override { return false; }
    QString URL() const override { return {}; }
    bool stop() override { return false; }
    bool close() override { return false; }
    double currentPosition() const override { return 0; }
    bool hasCurrentMedia() const override { return false; }
    QString getItemInfo(const QString&) const override { return {}; }
    int playState() const override { return 0; }
    QString status() const override { return {}; }
    int volume() const override { return 0; }
    void setVolume(int) override {}
    bool mute() const override { return false; }
    void setMute(bool) override {}
    void setAutoStart(bool) override {}
    void setEnableErrorDialogs(bool) override {}
    void setEnabled(bool) override {}
    void setEnableContextMenu(bool) override {}
    bool fullScreen() const override { return false; }
    void setFullScreen(bool) override {}
    bool stretchToFit() const override { return false; }
    void setStretchToFit(bool) override {}
    QString versionInfo() const override { return QStringLiteral("0"); }

private:
    QWidget* m_widget;
};
