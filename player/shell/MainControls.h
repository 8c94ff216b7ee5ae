// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QTimer>
#include <QVariant>
#include <array>
#include <cstdint>

class QLabel;
class IMediaPlayer;
class IWebBrowser;
class imgButtonX;
class Slider;
class QxProgress;
class WrapLabel;
class QAction;
class QMenu;

// The main window's controls and fields, by the window's own names: what the modules
// that drive the window see of it. The window fills the control slots when it lays
// itself out; a test can fill them with bare widgets.
struct MainControls {
    IMediaPlayer* wmpKLX = nullptr;
    QLabel* imgLogo = nullptr;
    IWebBrowser* webMenu = nullptr;
    IWebBrowser* webDonate = nullptr;
    std::array<QLabel*, 5> lblMenu{};
    std::array<QLabel*, 5> lblPopUp{};
    WrapLabel* lblDown = nullptr;   // sized to its text
    std::array<QLabel*, 14> imgFlags{};
    QLabel* imgMbDonate = nullptr;
    std::array<QLabel*, 4> imgWmpLogoStore{};   // generations 9 to 12
    // The logo of a player generation; any other generation has none (nullptr).
    QLabel* imgWmpLogo(int generation) const
    {
        if (generation < 9 || generation > 12) return nullptr;
        return imgWmpLogoStore[static_cast<std::size_t>(generation - 9)];
    }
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

    // The hidden menus, shown only as pop-ups, and their items.
    QMenu* mFile = nullptr;
    QMenu* mView = nullptr;
    QMenu* mTools = nullptr;
    QMenu* mExtra = nullptr;
    QMenu* mSettings = nullptr;
    QMenu* mHelp = nullptr;
    QMenu* mPopUp = nullptr;
    std::array<QAction*, 3> mnuFile{};
    std::array<QAction*, 3> mnuView{};
    std::array<QAction*, 2> mnuTools{};
    std::array<QAction*, 1> mnuSettings{};
    std::array<QAction*, 14> mnuHelp{};
    std::array<QAction*, 5> mnuPopUp{};

    // Fields of the window.
    std::int16_t itInfoStep = 0;
    QVariant vrChannelCount;
    QVariant vrDuration;
};
