#pragma once
#include "IMediaPlayer.h"
#include "Booleans.h"
#include <QString>
#include <cstdint>

class frmMAIN;

// Starts and stops streams on the main window's player, switches the logo and player
// views with the play state, and keeps the status line and progress bar current.
class PlaybackController : public IMediaPlayerEvents {
public:
    explicit PlaybackController(frmMAIN& window) : m_w(window) {}

    void wmp_Play(const QString& name);
    void wmp_Stop();
    std::int32_t wmp_GetVolume();
    VBool wmp_ShowMute();

    void LoadStep();        // the player part of the window's load
    void timInfo_Timer();
    void timDuration_Timer();
    void cmdStop_Click();
    void sldVolume_Change();
    void cmdMute_Click();

    static QString StreamFolderAddress();

    // IMediaPlayerEvents
    void PlayStateChange(int newState) override;
    void MouseMove(int button, int shift, double x, double y) override;
    void MouseUp(int button, int shift, double x, double y) override;

private:
    frmMAIN& m_w;
};
