// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class imgButtonX;
struct AppGlobals;
struct PlayerPlatform;

// The proxy dialog: the current user's proxy address and port, and whether the player
// uses them. Modal over the main window; created for one opening.
class frmPROXY : public QDialog {
    Q_OBJECT
public:
    // timProxy: the main window's timer that shows the proxy page after Apply.
    frmPROXY(PlayerPlatform& platform, AppGlobals& globals, QTimer& timProxy, QWidget* owner);

    // The dialog's load step: caption, icons, the stored values.
    void Load();
    void ToggleProxyEnabled();

    std::array<QLineEdit*, 2> txtProxy{};
    QCheckBox* chkEnabled = nullptr;
    QLabel* lblEnabled = nullptr;
    imgButtonX* cmdApply = nullptr;
    imgButtonX* cmdClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void chkEnabled_Click();
    void cmdApply_Click();
    void cmdClose_Click();
    // True when the key is consumed here.
    bool Form_KeyDown(QKeyEvent* event);
    bool txtProxy_KeyDown(int index, QKeyEvent* event);
    bool txtProxy_KeyPress(int index, QKeyEvent* event);

    PlayerPlatform& m_platform;
    AppGlobals& m_globals;
    QTimer& m_timProxy;
};
