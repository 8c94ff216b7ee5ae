// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDialog>
#include <QPixmap>
#include <functional>

class QLabel;
class IMediaPlayer;
class IResources;
class IShell;

// The About dialog: the program's name and version, the maker's web and mail links, the
// libraries that play the media with their versions, and the player generation's logo. Nearly every click closes it; a link
// click also opens the link and minimises the main window.
class frmABOUT : public QDialog {
    Q_OBJECT
public:
    // The main window's picture of a media player generation (9 to 12); a null picture
    // when it has none.
    using LogoSource = std::function<QPixmap(int generation)>;

    frmABOUT(QWidget* owner, IShell& shell, IResources& resources, const IMediaPlayer* wmpKLX, LogoSource wmpLogo);

    void ResetLinkColours();

    static const QString kSupportMail;
    static const QString kCopyright;
    static const QString kPlayerDownloadPage;
    static const QColor kLinkNormal;   // &H00808080&
    static const QColor kLinkHover;    // &H00C6AD99&

    QLabel* lblCaption = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblWeb = nullptr;
    QLabel* lblUrl = nullptr;
    QLabel* lblMail = nullptr;
    QLabel* lblEmail = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblTradeMark = nullptr;
    QLabel* lblPoweredBy = nullptr;
    QLabel* lblWmpVersion = nullptr;
    QLabel* imgWmpLogo = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void Load();
    void mouseMovedOver(QObject* target);
    void clicked(QObject* target);
    void openAndLeave(const QString& target, std::int16_t showMode);
    void centreOverOwner();

    IShell& m_shell;
    IResources& m_resources;
    const IMediaPlayer* m_player;
    LogoSource m_logo;
};
