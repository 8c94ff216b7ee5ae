#pragma once
#include "AppGlobals.h"
#include "ChannelList.h"
#include "Indicators.h"
#include "PlaybackController.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class IMediaPlayer;
class IWebBrowser;
class imgButtonX;
class Slider;
class QxProgress;
struct PlayerPlatform;

// The main window: the video area, the channel list, and the information strip.
// Its behaviour lives in the modules it owns (playback, channel list, indicators).
class frmMAIN : public QWidget {
    Q_OBJECT
public:
    frmMAIN(PlayerPlatform& platform, AppGlobals& globals, QWidget* parent = nullptr);
    ~frmMAIN() override;

    // The window's load step; runs once, on first access during start-up.
    void Load();
    bool isLoaded() const { return m_loaded; }

    void ResetMenuHighlight();
    void centreOnScreen();
    void showProxyDialog();
    void checkForUpdate();

    PlayerPlatform& platform() { return m_platform; }
    AppGlobals& globals() { return m_globals; }

    // Controls, by the window's own names.
    IMediaPlayer* wmpKLX = nullptr;
    QLabel* imgLogo = nullptr;
    IWebBrowser* webMenu = nullptr;
    IWebBrowser* webDonate = nullptr;
    std::array<QLabel*, 5> lblMenu{};
    std::array<QLabel*, 5> lblPopUp{};
    QLabel* lblDown = nullptr;
    std::array<QLabel*, 14> imgFlags{};
    QLabel* imgMbDonate = nullptr;
    std::array<QLabel*, 4> imgWmpLogoStore{};   // generations 9 to 12
    QLabel* imgWmpLogo(int generation) const { return imgWmpLogoStore.at(static_cast<std::size_t>(generation - 9)); }
    std::array<QLabel*, 2> imgMute{};
    QLabel* lblCompany = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* imgInfo = nullptr;
    QxProgress* sldProgress = nullptr;
    imgButtonX* cmdStop = nullptr;
    imgButtonX* cmdMute = nullptr;
    Slider* sldVolume = nullptr;
    QLabel* imgFlag = nullptr;
    std::array<QLabel*, 2> lblInfo{};
    QTimer timProxy, timDuration, timInfo, timList;

    // Fields of the window.
    std::int16_t itInfoStep = 0;
    QVariant vrChannelCount;
    QVariant vrDuration;

    PlaybackController playback;
    ChannelList channelList;
    Indicators indicators;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void wireEvents();

    PlayerPlatform& m_platform;
    AppGlobals& m_globals;
    std::unique_ptr<IMediaPlayer> m_player;
    std::unique_ptr<IWebBrowser> m_webMenu;
    std::unique_ptr<IWebBrowser> m_webDonate;
    bool m_loaded = false;
    bool m_closing = false;
};
