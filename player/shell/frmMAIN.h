// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/browser/ChannelList.h"
#include "player/browser/CountryFlags.h"
#include "player/browser/Indicators.h"
#include "player/browser/SponsorLinks.h"
#include "player/playback/LivePause.h"
#include "player/core/AppGlobals.h"
#include "player/playback/PlaybackController.h"
#include "player/shell/IMainHost.h"
#include "player/shell/MainControls.h"
#include "player/shell/MainWindowMouse.h"
#include "player/sleep/SleepTimer.h"
#include "player/shell/RecordMenu.h"
#include "player/history/TitleHistory.h"

#include <QWidget>
#include <memory>

struct PlayerPlatform;
struct PlaylistTarget;
class SleepTimerMenu;

// The main window: the video area, the channel list, and the information strip.
// Its behaviour lives in the modules it owns (playback, channel list, indicators),
// which see only its controls and what it offers them as their host.
class frmMAIN : public QWidget, public MainControls, public IMainHost {
    Q_OBJECT
public:
    frmMAIN(PlayerPlatform& platform, AppGlobals& globals, QWidget* parent = nullptr);
    ~frmMAIN() override;

    // The window's load step; runs once, on first access during start-up.
    void Load();
    bool isLoaded() const { return m_loaded; }

    void centreOnScreen();

    // IMainHost
    void ResetMenuHighlight() override;
    void ShowProxyDialog() override;
    void Close(CloseRequest request) override;
    void CheckForUpdate() override;
    void Minimise() override;
    void Restore() override;
    void Beep() override;
    void ShowOpenUrlDialog() override;
    void ShowAboutDialog() override;

    PlayerPlatform& platform() { return m_platform; }
    AppGlobals& globals() { return m_globals; }
    CountryFlags& countryFlags() { return m_countryFlags; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Key preview: the window sees every key of its controls first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void wireEvents();
    void mnuHelp_Click(int index);
    void trayMessage(int message, QPoint globalPos);
    void trayWatch_Timer();
    void showSleepTimerTip();
    PlaylistTarget OpenUrlTarget();

    PlayerPlatform& m_platform;
    AppGlobals& m_globals;
    CountryFlags m_countryFlags;

public:
    PlaybackController playback;
    Indicators indicators;
    ChannelList channelList;
    LivePause livePause{*this};
    // Stops the playback after a while, the way the stop button does.
    SleepTimer sleepTimer{*this, [this] { playback.cmdStop_Click(); }};
    SleepTimerMenu* sleepMenu = nullptr;
    RecordMenu* recordMenu = nullptr;   // the Tools menu's recording rows

private:
    std::unique_ptr<IMediaPlayer> m_player;
    std::unique_ptr<IWebBrowser> m_webMenu;
    std::unique_ptr<IWebBrowser> m_webDonate;
    SponsorLinks m_sponsorLinks;
    MainWindowMouse* m_mouse = nullptr;
    QTimer m_trayWatch;   // a tray that goes away must not take the hidden window with it
    bool m_loaded = false;
    bool m_closing = false;

public:
    std::unique_ptr<TitleHistory> titleHistory;   // made after the menus, gone before the controls
};
