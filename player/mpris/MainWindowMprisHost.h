// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/mpris/IMprisHost.h"

class frmMAIN;

// The main window as the MPRIS service sees it.
class MainWindowMprisHost : public IMprisHost {
public:
    // flagFolder: where the flag shown is written for the desktop to read (a cache folder).
    MainWindowMprisHost(frmMAIN& window, QString flagFolder);

    void raiseWindow() override;
    void closeWindow() override;
    void stopPlayback() override;
    bool pausePlayback() override;
    bool resumePlayback() override;
    bool playLastChannel() override;
    QString openedAddress() const override;
    int volume() const override;
    void setVolume(int volume) override;
    QString streamUrl() const override;
    QString country() const override;
    QString channel() const override;
    QString flagPicture() const override;
    QString sleepTimerText() const override;

private:
    frmMAIN& m_w;
    QString m_flagFolder;
};
