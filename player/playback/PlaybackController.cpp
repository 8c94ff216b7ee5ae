// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/playback/PlaybackController.h"

#include "controls/QxProgress.h"
#include "common/RoundHalfEven.h"
#include "controls/Slider.h"
#include "controls/WrapLabel.h"
#include "controls/imgButtonX.h"
#include "player/browser/modIE.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <cmath>
#include <optional>

namespace {
// Text to a whole number as the system converts it; nullopt when it is no number.
std::optional<std::int32_t> toWhole(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0) return std::nullopt;
    return RoundToInt32(d);
}
}

QString PlaybackController::StreamFolderAddress() { return modIE::ListServerAddress() + QStringLiteral("/streams/"); }

void PlaybackController::wmp_Play(const QString& name)
{
    wmp_Stop();
    m_c.wmpKLX->setURL(StreamFolderAddress() + name);
    m_c.timInfo.start();
    if (m_observer) m_observer->streamStarted(m_c.wmpKLX->URL());
}

void PlaybackController::StreamOpened(const QString& address)
{
    if (m_observer) m_observer->streamStarted(address);
}

void PlaybackController::wmp_Stop()
{
    ++m_stops;
    m_c.wmpKLX->stop();
    m_c.itInfoStep = 0;
    m_c.lblStatus->setText(m_c.wmpKLX->status());
    m_c.timInfo.stop();
    m_c.timDuration.stop();
    m_c.sldProgress->setValue(0);
}

std::int32_t PlaybackController::wmp_GetVolume() { return m_c.wmpKLX->volume(); }

VBool PlaybackController::wmp_ShowMute()
{
    const bool muted = m_c.wmpKLX->mute();
    m_c.cmdMute->setPictureUp(m_c.imgMute[muted ? 1 : 0]->pixmap());
    return toVBool(m_c.wmpKLX->mute());
}

void PlaybackController::cmdStop_Click() { wmp_Stop(); }

void PlaybackController::sldVolume_Change()
{
    m_c.wmpKLX->setVolume(m_c.sldVolume->Value());
    if (m_c.wmpKLX->status().contains(QStringLiteral("Playing"), Qt::CaseInsensitive))
        m_c.lblStatus->setText(QStringLiteral("Volume: ") + QString::number(m_c.wmpKLX->volume()) + QStringLiteral("%"));
    wmp_ShowMute();
    if (m_observer) m_observer->volumeChanged(m_c.sldVolume->Value());
}

void PlaybackController::cmdMute_Click()
{
    m_c.wmpKLX->setMute(!m_c.wmpKLX->mute());
    wmp_ShowMute();
}

void PlaybackController::PlayStateChange(int newState)
{
    showPlayState();
    if (m_observer) m_observer->playStateChanged(newState);
    if (m_titleListener) m_titleListener->playStateChanged(newState);
}

void PlaybackController::showPlayState()
{
    if (m_c.wmpKLX->playState() == 1) {
        m_c.wmpKLX->stop();
        m_c.wmpKLX->close();
        m_c.lblStatus->hide();
        m_c.imgLogo->show();
        m_c.imgMbDonate->show();
        m_c.lblDown->show();
        m_c.lblCompany->show();
        m_c.lblVersion->show();
        m_c.imgFlag->clear();
        m_c.lblInfo[0]->setText(QStringLiteral("Country: Not selected"));
        m_c.lblInfo[1]->setText(QStringLiteral("Channel: Not selected"));
        return;
    }
    m_c.lblDown->hide();
    m_c.imgMbDonate->hide();
    m_c.imgLogo->hide();
    m_c.lblCompany->hide();
    m_c.lblVersion->hide();
    m_c.lblStatus->show();
}

void PlaybackController::TitleChange(const QString& title)
{
    if (m_titleListener) m_titleListener->titleChanged(title);
    showHeardTitle();
}

void PlaybackController::showHeardTitle()
{
    // The title follows the sound: while the line shows it (the cycle's last step was the
    // title), it shows the new one at once.
    if (!m_c.wmpKLX->hasCurrentMedia()) return;
    const QString title = m_c.wmpKLX->getItemInfo(QStringLiteral("title"));
    if (m_c.timInfo.isActive() && m_c.itInfoStep == 1) m_c.lblStatus->setText(title);
    if (m_observer) m_observer->titleShown(title);
}

void PlaybackController::timInfo_Timer()
{
    m_c.timDuration.start();
    const QString extra = m_extraStatus ? m_extraStatus() : QString();
    if (m_c.itInfoStep == 4 && extra.isEmpty()) m_c.itInfoStep = 0;
    switch (m_c.itInfoStep) {
    case 0:
        // Without a current item the title cannot be read and the line keeps its text.
        if (m_c.wmpKLX->hasCurrentMedia()) {
            m_c.lblStatus->setText(m_c.wmpKLX->getItemInfo(QStringLiteral("title")));
            if (m_observer) m_observer->titleShown(m_c.lblStatus->text());
        }
        break;
    case 1:
        m_c.lblStatus->setText(QStringLiteral("Status: ") + m_c.wmpKLX->status());
        break;
    case 2:
        m_c.lblStatus->setText(QStringLiteral("Visit ") + modIE::ListServerAddress() + QStringLiteral("/")
                               + QStringLiteral(" for more informations..."));
        break;
    case 3:
        m_c.lblStatus->setText(QStringLiteral("Currently there are ") + m_c.vrChannelCount.toString()
                               + QStringLiteral(" channels in the list."));
        break;
    case 4:
        m_c.lblStatus->setText(extra);
        break;
    default: break;
    }
    m_c.itInfoStep = static_cast<std::int16_t>(m_c.itInfoStep + 1);
    if (m_c.itInfoStep > (extra.isEmpty() ? 3 : 4)) m_c.itInfoStep = 0;
    // The line was moved onto the position's turn (alignInfoWithProgress): its beat is
    // two seconds again from here, and the bar moves in the same repaint as the line.
    if (m_c.timInfo.interval() != kInfoMs) m_c.timInfo.start(kInfoMs);
    showProgress();
    QCoreApplication::processEvents();
}

void PlaybackController::timDuration_Timer()
{
    const std::int32_t before = m_c.sldProgress->Value();
    showProgress();
    if (m_c.sldProgress->Value() != before) alignInfoWithProgress();
}

void PlaybackController::showProgress()
{
    if (m_c.wmpKLX->hasCurrentMedia()) m_c.vrDuration = m_c.wmpKLX->getItemInfo(QStringLiteral("duration"));
    m_c.sldProgress->setMin(0);
    if (const auto max = toWhole(m_c.vrDuration)) m_c.sldProgress->setMax(*max);
    if (const auto pos = toWhole(m_c.wmpKLX->currentPosition())) m_c.sldProgress->setValue(*pos);
}

// The position has just turned to a new second. Every second turn can share its repaint
// with the information line, which changes every two seconds: where the line's next
// change does not fall just after a turn, it is moved to the turn nearest to it (once;
// the beat then holds, audio and wall clocks keep step).
void PlaybackController::alignInfoWithProgress()
{
    if (!m_c.timInfo.isActive()) return;
    const int left = m_c.timInfo.remainingTime();
    const int phase = left % 1000;
    if (left < 0 || phase <= kTickMs || phase >= 1000 - kTickMs) return;
    m_c.timInfo.start((left < 1500 ? 1000 : 2000) + kTurnSlackMs);
}

void PlaybackController::LoadStep()
{
    IMediaPlayer& wmp = *m_c.wmpKLX;
    wmp.setEnabled(true);
    wmp.setEnableContextMenu(false);
    wmp.setEnableErrorDialogs(false);
    wmp.setAutoStart(true);
    wmp.setFullScreen(false);
    wmp.setStretchToFit(false);
    wmp_ShowMute();
    m_c.sldVolume->setValue(wmp_GetVolume());
    m_c.itInfoStep = 0;
    m_c.timList.start();
}

void PlaybackController::mnuView_Click(int index)
{
    if (m_c.imgLogo->isVisible()) {
        m_host.Beep();
        return;
    }
    QAction* item = m_c.mnuView[static_cast<std::size_t>(index)];
    if (item) item->setChecked(!item->isChecked());
    if (index == 0) wmp_ToggleStretch();
    else if (index == 2) wmp_ToggleFullScreen();
}

void PlaybackController::wmp_ToggleStretch()
{
    if (m_c.imgLogo->isVisible()) {
        m_host.Beep();
        return;
    }
    const bool on = !m_c.wmpKLX->stretchToFit();
    m_c.wmpKLX->setStretchToFit(on);
    if (m_c.mnuView[0]) m_c.mnuView[0]->setChecked(on);
}

void PlaybackController::wmp_ToggleFullScreen()
{
    if (m_c.imgLogo->isVisible()) {
        m_host.Beep();
        return;
    }
    if (m_c.wmpKLX->playState() != 3) return;
    const bool on = !m_c.wmpKLX->fullScreen();
    m_c.wmpKLX->setFullScreen(on);
    if (m_c.mnuView[2]) m_c.mnuView[2]->setChecked(on);
}

void PlaybackController::MouseMove(int, int, double, double)
{
    m_host.ResetMenuHighlight();
    if (!m_c.wmpKLX->fullScreen() && m_c.mnuView[2]) m_c.mnuView[2]->setChecked(false);
}

void PlaybackController::MouseUp(int button, int, double, double)
{
    if (button == 1) wmp_ToggleFullScreen();
}
