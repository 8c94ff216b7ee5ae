// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IMediaPlayer.h"
#include "common/Booleans.h"
#include "player/playback/IPlaybackObserver.h"
#include "player/playback/ITitleListener.h"
#include "player/shell/IMainHost.h"
#include "player/shell/MainControls.h"
#include <QString>
#include <cstdint>
#include <functional>

// Starts and stops streams on the main window's player, switches the logo and player
// views with the play state, and keeps the status line and progress bar current.
class PlaybackController : public IMediaPlayerEvents {
public:
    static constexpr int kInfoMs = 2000;      // the information line's beat
    static constexpr int kTickMs = 50;        // the position's
    static constexpr int kTurnSlackMs = 10;   // after a turn, so that the position has moved

    PlaybackController(MainControls& controls, IMainHost& host) : m_c(controls), m_host(host) {}

    void wmp_Play(const QString& name);
    void wmp_Stop();
    // How many stops so far: a start still waiting for something sees whether it was stopped.
    std::uint64_t StopCount() const { return m_stops; }
    std::int32_t wmp_GetVolume();
    VBool wmp_ShowMute();

    void LoadStep();        // the player part of the window's load
    void timInfo_Timer();
    void timDuration_Timer();
    void cmdStop_Click();
    void sldVolume_Change();
    void cmdMute_Click();
    void mnuView_Click(int index);
    void wmp_ToggleStretch();
    void wmp_ToggleFullScreen();

    static QString StreamFolderAddress();
    // A stream started outside the list (Open URL), for whoever follows the playback.
    void StreamOpened(const QString& address);

    // Who follows the playback (the desktop's media controls); none by default.
    void setObserver(IPlaybackObserver* observer) { m_observer = observer; }
    // One more text for the status line's cycle, after its four, while it is not empty.
    void setExtraStatus(std::function<QString()> text) { m_extraStatus = std::move(text); }
    // Who follows the stations' titles; none by default.
    void setTitleListener(ITitleListener* listener) { m_titleListener = listener; }

    // IMediaPlayerEvents
    void PlayStateChange(int newState) override;
    void MouseMove(int button, int shift, double x, double y) override;
    void MouseUp(int button, int shift, double x, double y) override;
    void TitleChange(const QString& title) override;

private:
    void showPlayState();
    void showHeardTitle();
    void showProgress();
    void alignInfoWithProgress();

    MainControls& m_c;
    IMainHost& m_host;
    std::uint64_t m_stops = 0;
    IPlaybackObserver* m_observer = nullptr;
    std::function<QString()> m_extraStatus;
    ITitleListener* m_titleListener = nullptr;
};
