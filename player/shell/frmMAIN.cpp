// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/shell/frmMAIN.h"

#include "platform/IMediaPlayer.h"
#include "platform/IWebBrowser.h"
#include "player/playback/NullMediaPlayer.h"
#include "player/core/PlayerPlatform.h"
#include "controls/PropertyBag.h"
#include "controls/QxProgress.h"
#include "controls/Slider.h"
#include "controls/Twips.h"
#include "controls/WrapLabel.h"
#include "controls/imgButtonX.h"
#include "player/dialogs/frmPROXY.h"
#include "player/helpers/modICON.h"
#include "player/shell/modMAIN.h"
#include "player/helpers/modPATH.h"
#include "player/update/modUPDATE.h"
#include "player/dialogs/frmURL.h"
#include "player/dialogs/WriteCustomPlaylist.h"
#include "player/dialogs/ShowAbout.h"
#include "player/dialogs/frmABOUT.h"
#include "player/tweaks/ExtraTweaksMenu.h"
#include "platform/IMessageBox.h"
#include "platform/ITrayIcon.h"
#include "player/helpers/modEXEC.h"
#include "player/shell/HelpMenu.h"
#include "player/shell/MainMenus.h"
#include "player/shell/modTRAYICON.h"
#include "player/sleep/SleepTimerMenu.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

QColor systemColour(quint32 bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

const QColor kGrey = systemColour(0x00808080);
const QColor kSilver = systemColour(0x00C0C0C0);
const QColor kStatusBlue = systemColour(0x00E98E7E);

QFont tahoma(double points)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    return f;
}

QPixmap handPicture() { return QPixmap(QStringLiteral(":/cursors/hand.png")); }

QCursor handCursor()
{
    const QPixmap hand = handPicture();
    return hand.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(hand, 6, 1);
}

void colour(QLabel* label, const QColor& c)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

}

frmMAIN::frmMAIN(PlayerPlatform& platform, AppGlobals& globals, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_platform(platform), m_globals(globals), m_countryFlags(platform.countries), playback(*this, *this),
      indicators(imgFlag, imgFlags, &m_countryFlags),
      channelList(*this, *this, globals, platform.paths, playback, indicators), m_sponsorLinks(platform.shell)
{
    setObjectName(QStringLiteral("frmMAIN"));
    setFont(tahoma(8.25));
    m_player.reset(platform.media.create(this));
    if (!m_player) m_player = std::make_unique<NullMediaPlayer>(this);
    wmpKLX = m_player.get();
    m_webMenu.reset(platform.browsers.create(this));
    m_webDonate.reset(platform.browsers.create(this));
    webMenu = m_webMenu.get();
    webDonate = m_webDonate.get();
    buildLayout();
    MainMenus::Build(*this, this);
    livePause.AddMenuRows(*mView);
    recordMenu = new RecordMenu(*this, platform.registry, platform.paths, this);
    new ExtraTweaksMenu(*mExtra, [this](std::int16_t itIndex, VBool blExecAll) {
        modMAIN::RunTweak(m_platform, wmpKLX, itIndex, blExecAll);
    });
    sleepMenu = new SleepTimerMenu(*mTools, sleepTimer);
    m_mouse = new MainWindowMouse(*this, *this, platform.shell, this);
    wireEvents();
    titleHistory = std::make_unique<TitleHistory>(*this, platform, this);
    playback.setTitleListener(titleHistory.get());
    QCoreApplication::instance()->installEventFilter(this);
}

frmMAIN::~frmMAIN()
{
    // The modules stop hearing from the controls before the controls go.
    playback.setTitleListener(nullptr);
    titleHistory.reset();
    if (wmpKLX) wmpKLX->setEventSink(nullptr);
    if (webMenu) webMenu->setEventSink(nullptr);
    if (webDonate) webDonate->setEventSink(nullptr);
}

void frmMAIN::buildLayout()
{
    const double upp = Twips::perPixelX(this);
    const auto px = [upp](int twips) { return Twips::toWholePixels(twips, upp); };
    setFixedSize(px(12030), px(7755));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    const QPixmap background(QStringLiteral(":/pictures/background.png"));
    if (!background.isNull()) pal.setBrush(QPalette::Window, QBrush(background.scaled(size())));
    setPalette(pal);

    auto place = [&](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(px(left), px(top), px(width), px(height));
    };
    auto picture = [&](const QString& resource, bool stretch) {
        auto* label = new QLabel(this);
        label->setPixmap(QPixmap(resource));
        label->setScaledContents(stretch);
        return label;
    };
    auto label = [&](const QString& text, const QColor& c) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);   // outside text is never markup
        colour(l, c);
        return l;
    };

    // The strip first, so that its controls stand over it.
    imgInfo = picture(QStringLiteral(":/pictures/info.png"), false);
    place(imgInfo, 0, 6705, 12030, 1050);

    QWidget* video = wmpKLX->widget();
    place(video, 45, 675, 8010, 5745);
    imgLogo = picture(QStringLiteral(":/pictures/logo.png"), true);
    place(imgLogo, 0, 675, 8085, 6030);

    place(webMenu->widget(), 8100, 675, 3930, 6045);
    place(webDonate->widget(), 12555, 630, 1635, 1050);

    static const char* captions[5] = {"&File ", "&View ", "&Tools ", "&Settings ", "&Support "};
    static const int menuLefts[5] = {5400, 6660, 8010, 9405, 11025};
    static const int popLefts[5] = {5760, 7145, 8540, 10205, 11745};
    for (int i = 0; i < 5; ++i) {
        lblMenu[i] = label(QString::fromLatin1(captions[i]), kGrey);
        lblMenu[i]->setFont(tahoma(9));
        lblMenu[i]->move(px(menuLefts[i]), px(225));
        lblMenu[i]->adjustSize();
        lblPopUp[i] = new QLabel(this);
        place(lblPopUp[i], popLefts[i], 270, 195, 150);
        lblPopUp[i]->setCursor(handCursor());
        // With a buddy the caption draws its "&" as the underlined letter.
        lblMenu[i]->setBuddy(lblPopUp[i]);
        lblMenu[i]->adjustSize();
    }

    lblDown = new WrapLabel(this);
    colour(lblDown, kSilver);
    lblDown->setCursor(handCursor());
    place(lblDown, 45, 720, 4860, 195);
    lblDown->fitToText();

    for (int i = 0; i < 14; ++i) {
        imgFlags[i] = i == 10 ? new QLabel(this) : picture(QStringLiteral(":/pictures/flags/%1.png").arg(i), true);
        place(imgFlags[i], 585 + 405 * i, 765, 360, 360);
        imgFlags[i]->hide();
    }

    imgMbDonate = picture(QStringLiteral(":/pictures/sponsor.png"), false);
    imgMbDonate->setCursor(handCursor());
    place(imgMbDonate, 90, 3735, 1800, 2340);
    imgMbDonate->hide();

    for (int g = 9; g <= 12; ++g) {
        QLabel* logo = picture(QStringLiteral(":/pictures/wmp%1.png").arg(g), false);
        place(logo, 90, 3465 + 495 * (g - 9), 1320, 465);
        logo->hide();
        imgWmpLogoStore[static_cast<std::size_t>(g - 9)] = logo;
    }

    imgMute[0] = picture(QStringLiteral(":/pictures/mute0.png"), false);
    place(imgMute[0], 3735, 3060, 645, 1050);
    imgMute[1] = picture(QStringLiteral(":/pictures/mute1.png"), false);
    place(imgMute[1], 4410, 3060, 645, 1050);
    imgMute[0]->hide();
    imgMute[1]->hide();

    lblCompany = label(QStringLiteral("Velmoria - Rare KLX Player"), Qt::white);
    lblCompany->setWordWrap(true);
    place(lblCompany, 45, 6255, 4215, 420);

    lblStatus = label(QString(), kStatusBlue);
    place(lblStatus, 45, 6435, 8025, 240);

    lblVersion = label(QStringLiteral("Version"), Qt::white);
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(lblVersion, 7515, 6435, 525, 195);

    // The strip's drawn controls come back from the window's saved layout.
    sldProgress = new QxProgress(this);
    PropertyBag progress;
    progress.set(QStringLiteral("ProgressPicture"), QStringLiteral(":/pictures/progress.png"));
    progress.set(QStringLiteral("ErrorsOn"), std::int16_t(0));
    progress.set(QStringLiteral("LeadMarker"), std::int16_t(-1));
    progress.set(QStringLiteral("Appearance"), std::int16_t(0));
    sldProgress->ReadProperties(progress);
    place(sldProgress, -45, 6750, 12060, 45);

    auto button = [&](const char* up, const QPixmap& upPicture, const char* down) {
        auto* b = new imgButtonX(this);
        PropertyBag bag;
        bag.set(QStringLiteral("MousePointer"), std::int32_t(99));
        bag.set(QStringLiteral("MouseIcon"), handPicture());
        bag.set(QStringLiteral("PictureUp"), up ? QPixmap(QString::fromLatin1(up)) : upPicture);
        bag.set(QStringLiteral("PictureDown"), QString::fromLatin1(down));
        b->ReadProperties(bag);
        return b;
    };
    cmdStop = button(":/pictures/stop_up.png", {}, ":/pictures/stop_down.png");
    cmdStop->move(px(2250), px(6705));
    cmdMute = button(nullptr, imgMute[0]->pixmap(), ":/pictures/mute_down.png");
    cmdMute->move(px(2970), px(6705));

    sldVolume = new Slider(this);
    PropertyBag volume;
    volume.set(QStringLiteral("Min"), std::int32_t(0));
    volume.set(QStringLiteral("ForeColor"), std::uint32_t(4144959));
    volume.set(QStringLiteral("ForeColor2"), std::uint32_t(13020569));
    sldVolume->ReadProperties(volume);
    place(sldVolume, 3855, 7095, 2490, 300);   // after the restore, which refits the slider

    imgFlag = new QLabel(this);
    imgFlag->setScaledContents(true);
    place(imgFlag, 7705, 7165, 360, 360);

    static const char* infoTexts[2] = {"Country: Not selected", "Channel: Not selected"};
    for (int i = 0; i < 2; ++i) {
        lblInfo[i] = label(QString::fromLatin1(infoTexts[i]), Qt::white);
        lblInfo[i]->setFont(tahoma(6.75));
        place(lblInfo[i], 8280, i == 0 ? 7125 : 7345, 3255, 165);
    }

    // What assistive tools call the strip's controls; the labels speak their own text.
    cmdStop->setAccessibleName(QStringLiteral("Stop"));
    cmdMute->setAccessibleName(QStringLiteral("Mute"));
    sldVolume->setAccessibleName(QStringLiteral("Volume"));
    sldProgress->setAccessibleName(QStringLiteral("Position"));
    lblStatus->setAccessibleDescription(QStringLiteral("Status"));
    lblInfo[0]->setAccessibleDescription(QStringLiteral("Country"));
    lblInfo[1]->setAccessibleDescription(QStringLiteral("Channel"));

    timProxy.setInterval(400);
    timDuration.setInterval(50);
    timInfo.setInterval(2000);
    // Its changes are laid on the position's turns; a coarse timer would drift off them.
    timInfo.setTimerType(Qt::PreciseTimer);
    timList.setInterval(500);
}

void frmMAIN::wireEvents()
{
    wmpKLX->setEventSink(&playback);
    webMenu->setEventSink(&channelList);
    webDonate->setEventSink(&m_sponsorLinks);
    connect(&timInfo, &QTimer::timeout, this, [this] { playback.timInfo_Timer(); });
    connect(&timDuration, &QTimer::timeout, this, [this] { playback.timDuration_Timer(); });
    connect(&timList, &QTimer::timeout, this, [this] { channelList.timList_Timer(); });
    connect(&timProxy, &QTimer::timeout, this, [this] { channelList.timProxy_Timer(); });
    connect(cmdStop, &imgButtonX::Click, this, [this] { playback.cmdStop_Click(); });
    connect(cmdMute, &imgButtonX::Click, this, [this] { playback.cmdMute_Click(); });
    connect(sldVolume, &Slider::Change, this, [this] { playback.sldVolume_Change(); });

    connect(mnuFile[0], &QAction::triggered, this, [this] { ShowOpenUrlDialog(); });
    connect(mnuFile[2], &QAction::triggered, this, [this] { Close(CloseRequest::User); });
    for (int i : {0, 2}) {
        QAction* item = mnuView[static_cast<std::size_t>(i)];
        // The handler sets the check mark itself: undo the one the menu already moved.
        connect(item, &QAction::triggered, this, [this, item, i] {
            item->setChecked(!item->isChecked());
            playback.mnuView_Click(i);
        });
    }
    connect(mnuSettings[0], &QAction::triggered, this, [this] { ShowProxyDialog(); });
    for (int i = 0; i < HelpMenu::kCount; ++i)
        connect(mnuHelp[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { mnuHelp_Click(i); });
    connect(mnuPopUp[0], &QAction::triggered, this, [this] { Restore(); });
    connect(mnuPopUp[2], &QAction::triggered, this, [this] { ShowAboutDialog(); });
    connect(mnuPopUp[4], &QAction::triggered, this, [this] { Close(CloseRequest::User); });

    // While a sleep timer runs, its time left is one more text of the status line's
    // cycle and stands in the icon's tip.
    playback.setExtraStatus([this] { return sleepTimer.statusText(); });
    connect(&sleepTimer, &SleepTimer::changed, this, [this] { showSleepTimerTip(); });

    m_platform.tray.setHandler([this](int message, QPoint at) { trayMessage(message, at); });
    m_trayWatch.setInterval(1000);
    connect(&m_trayWatch, &QTimer::timeout, this, [this] { trayWatch_Timer(); });
}

void frmMAIN::mnuHelp_Click(int index)
{
    if (index == HelpMenu::kAbout) {
        ShowAboutDialog();
        return;
    }
    const QString address = HelpMenu::Address(index);
    if (address.isEmpty()) return;
    modEXEC::ShellOpen(m_platform.shell, address, 3);
    if (HelpMenu::kRows[static_cast<std::size_t>(index)].minimise) Minimise();
}

void frmMAIN::trayMessage(int message, QPoint globalPos)
{
    ResetMenuHighlight();
    if (m_globals.blInTray != vbTrue) return;
    if (message == ITrayIcon::msgLeftDoubleClick) Restore();
    else if (message == ITrayIcon::msgRightButtonUp) mPopUp->exec(globalPos);
}

void frmMAIN::trayWatch_Timer()
{
    if (m_globals.blInTray == vbTrue && isHidden() && !m_platform.tray.available()) Restore();
}

void frmMAIN::showSleepTimerTip()
{
    if (m_globals.blInTray != vbTrue) return;
    const QString tip = windowTitle().left(63);
    m_platform.tray.setTip(sleepTimer.running() ? tip + QLatin1Char('\n') + sleepTimer.statusText() : tip);
}

void frmMAIN::Minimise() { setWindowState(windowState() | Qt::WindowMinimized); }

void frmMAIN::Restore()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_trayWatch.stop();
    if (m_globals.blInTray == vbTrue) modTRAYICON::TrayIconRemove(m_platform.tray, m_globals);
}

void frmMAIN::Beep() { m_platform.box.beep(); }

void frmMAIN::ShowOpenUrlDialog() { frmURL::Open(this, m_platform, OpenUrlTarget()); }

PlaylistTarget frmMAIN::OpenUrlTarget()
{
    // What Open URL plays is what the desktop's media controls show and play again.
    return PlaylistTarget{[this] { playback.wmp_Stop(); }, *wmpKLX, timInfo, [this](const QString& address) {
        channelList.Opened(address, [this, address] { WriteCustomPlaylist(m_platform.paths, OpenUrlTarget(), address); });
        playback.StreamOpened(address);
    }};
}

void frmMAIN::ShowAboutDialog() { ShowAbout(*this); }

void frmMAIN::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || m_closing) return;
    // Without a notification area the window stays minimised where the desktop keeps it.
    if (!m_platform.tray.available()) return;
    hide();
    modTRAYICON::TrayIconAdd(m_platform.tray, m_globals, this);
    if (sleepTimer.running()) showSleepTimerTip();
    m_trayWatch.start();
}

// Key events come here for every object, the web engine's own items included, whose
// types that library keeps to itself: only widgets are looked at, by their flag, and the
// sanitizer's type check, which cannot follow those types, stays out.
__attribute__((no_sanitize("vptr"))) bool frmMAIN::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) return true;
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        Minimise();
        return true;
    }
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && LivePause::SpaceIsOurs(widget)) {
        if (!key->isAutoRepeat()) livePause.Toggle();
        return true;
    }
    return false;
}

void frmMAIN::Load()
{
    if (m_loaded) return;
    m_loaded = true;
    setWindowTitle(QString::fromLatin1(modMAIN::kProgramTitle));
    modICON::SetWindowIcons(this, m_platform.resources, QStringLiteral("AAA"), vbTrue);
    playback.LoadStep();
}

void frmMAIN::ResetMenuHighlight()
{
    if (m_mouse) m_mouse->ResetMenuHighlight();
}

void frmMAIN::centreOnScreen()
{
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void frmMAIN::ShowProxyDialog()
{
    // Opened once the browser's navigation callback has returned: a modal loop inside
    // the engine's own callback is not safe. The link was already cancelled.
    QTimer::singleShot(0, this, [this] {
        if (m_closing) return;
        frmPROXY dialog(m_platform, m_globals, timProxy, this);
        dialog.Load();
        dialog.exec();
    });
}

void frmMAIN::CheckForUpdate() { modUPDATE::CheckForUpdate(m_platform, m_globals, *this); }

void frmMAIN::Close(CloseRequest request)
{
    if (request != CloseRequest::RestartApp) {
        close();
        return;
    }
    // The restart comes from a link, inside the browser's navigation callback; the
    // closing sequence lets events run and waits for the player, which is not safe in
    // there: it runs once the callback has returned.
    QTimer::singleShot(0, this, [this] {
        if (m_closing) return;
        m_globals.blRestartApp = vbTrue;
        close();
    });
}

void frmMAIN::closeEvent(QCloseEvent* event)
{
    // Every close request is accepted and runs the one closing sequence.
    event->accept();
    if (m_closing) return;
    m_closing = true;
    m_trayWatch.stop();
    modTRAYICON::TrayIconRemove(m_platform.tray, m_globals);
    // A sleep timer ends with the program; a fade gives the volume back.
    sleepTimer.cancel();
    wmpKLX->stop();
    wmpKLX->close();
    webMenu->Stop();
    webMenu->ExecWBZoom(m_globals.vrZoom);
    modMAIN::RunTweak(m_platform, wmpKLX, 0, vbFalse);
    if (m_globals.blRestartApp == vbTrue) {
        const QString script = modPATH::UserFilePath(m_platform.paths, QStringLiteral("Velmoria.sh"));
        if (modPATH::FileExists(script) == vbTrue) QFile::remove(script);
        modMAIN::RunTweak(m_platform, wmpKLX, 100, vbFalse);
    }
    // The dialogs are unloaded, each as its own close does (the Open URL dialog saves its
    // history); one that is not open stays so.
    for (QDialog* dialog : {static_cast<QDialog*>(findChild<frmABOUT*>(QString(), Qt::FindDirectChildrenOnly)),
                            static_cast<QDialog*>(findChild<frmURL*>(QString(), Qt::FindDirectChildrenOnly)),
                            static_cast<QDialog*>(findChild<frmPROXY*>(QString(), Qt::FindDirectChildrenOnly))})
        if (dialog) dialog->done(QDialog::Rejected);
    m_globals.blRestartApp = vbFalse;
    timInfo.stop();
    timDuration.stop();
    timList.stop();
    timProxy.stop();
    QCoreApplication::quit();
}
