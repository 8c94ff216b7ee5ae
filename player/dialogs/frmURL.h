// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/dialogs/WriteCustomPlaylist.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class imgButtonX;
struct PlayerPlatform;

// The Open URL dialog: an address typed or picked from the history is played through
// the custom playlist. The history is read at each opening and saved at each closing.
class frmURL : public QDialog {
    Q_OBJECT
public:
    frmURL(PlayerPlatform& platform, PlaylistTarget target, QWidget* owner);
    ~frmURL() override;

    // Opens a fresh dialog, modal over the owner, and releases it once closed.
    static int Open(QWidget* owner, PlayerPlatform& platform, const PlaylistTarget& target);

    static QString InstructionText();

    void cmdLoad_Click();
    void cboUrl_KeyDown(int keyCode);

    QLabel* lblCaption = nullptr;
    QComboBox* cboUrl = nullptr;
    imgButtonX* cmdLoad = nullptr;
    imgButtonX* cmdCancel = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void Load();

    PlayerPlatform& m_platform;
    PlaylistTarget m_target;
    QString m_historyPath;
    bool m_saved = false;
};
