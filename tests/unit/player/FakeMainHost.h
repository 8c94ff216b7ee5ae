// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window as its modules see it, without a window: bare controls that nobody
// lays out, and a host that notes what it is asked.
#include "controls/QxProgress.h"
#include "controls/Slider.h"
#include "controls/WrapLabel.h"
#include "controls/imgButtonX.h"
#include "platform/doubles/FakeMediaPlayer.h"
#include "platform/doubles/FakeWebBrowser.h"
#include "player/shell/IMainHost.h"
#include "player/shell/MainControls.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

class FakeMainHost : public IMainHost {
public:
    QStringList calls;
    void ResetMenuHighlight() override { calls.append(QStringLiteral("ResetMenuHighlight")); }
    void ShowProxyDialog() override { calls.append(QStringLiteral("ShowProxyDialog")); }
    void Close(CloseRequest request) override
    {
        calls.append(request == CloseRequest::RestartApp ? QStringLiteral("Close restart") : QStringLiteral("Close"));
    }
    void CheckForUpdate() override { calls.append(QStringLiteral("CheckForUpdate")); }
    void Minimise() override { calls.append(QStringLiteral("Minimise")); }
    void Restore() override { calls.append(QStringLiteral("Restore")); }
    void Beep() override { calls.append(QStringLiteral("Beep")); }
    void ShowOpenUrlDialog() override { calls.append(QStringLiteral("ShowOpenUrlDialog")); }
    void ShowAboutDialog() override { calls.append(QStringLiteral("ShowAboutDialog")); }
};

// Every control slot filled with a plain widget of its kind, all children of one
// parent that is never shown.
struct BareControls : MainControls {
    QWidget parent;
    FakeMediaPlayer player;
    FakeWebBrowser menu;
    FakeWebBrowser donate;

    BareControls()
    {
        auto label = [this] { return new QLabel(&parent); };
        wmpKLX = &player;
        webMenu = &menu;
        webDonate = &donate;
        imgLogo = label();
        for (auto& l : lblMenu) l = label();
        for (auto& l : lblPopUp) l = label();
        lblDown = new WrapLabel(&parent);
        for (auto& l : imgFlags) l = label();
        imgMbDonate = label();
        for (auto& l : imgWmpLogoStore) l = label();
        for (auto& l : imgMute) l = label();
        lblCompany = label();
        lblStatus = label();
        lblVersion = label();
        imgInfo = label();
        sldProgress = new QxProgress(&parent);
        cmdStop = new imgButtonX(&parent);
        cmdMute = new imgButtonX(&parent);
        sldVolume = new Slider(&parent);
        imgFlag = label();
        for (auto& l : lblInfo) l = label();
    }
};
