#include "PlaybackController.h"

#include "QxProgress.h"
#include "RoundHalfEven.h"
#include "Slider.h"
#include "imgButtonX.h"
#include "frmMAIN.h"
#include "modIE.h"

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
    m_w.wmpKLX->setURL(StreamFolderAddress() + name);
    m_w.timInfo.start();
}

void PlaybackController::wmp_Stop()
{
    m_w.wmpKLX->stop();
    m_w.itInfoStep = 0;
    m_w.lblStatus->setText(m_w.wmpKLX->status());
    m_w.timInfo.stop();
    m_w.timDuration.stop();
    m_w.sldProgress->setValue(0);
}

std::int32_t PlaybackController::wmp_GetVolume() { return m_w.wmpKLX->volume(); }

VBool PlaybackController::wmp_ShowMute()
{
    const bool muted = m_w.wmpKLX->mute();
    m_w.cmdMute->setPictureUp(m_w.imgMute[muted ? 1 : 0]->pixmap());
    return toVBool(m_w.wmpKLX->mute());
}

void PlaybackController::cmdStop_Click() { wmp_Stop(); }

void PlaybackController::sldVolume_Change()
{
    m_w.wmpKLX->setVolume(m_w.sldVolume->Value());
    if (m_w.wmpKLX->status().contains(QStringLiteral("Playing"), Qt::CaseInsensitive))
        m_w.lblStatus->setText(QStringLiteral("Volume: ") + QString::number(m_w.wmpKLX->volume()) + QStringLiteral("%"));
    wmp_ShowMute();
}

void PlaybackController::cmdMute_Click()
{
    m_w.wmpKLX->setMute(!m_w.wmpKLX->mute());
    wmp_ShowMute();
}

void PlaybackController::PlayStateChange(int)
{
    if (m_w.wmpKLX->playState() == 1) {
        m_w.wmpKLX->stop();
        m_w.wmpKLX->close();
        m_w.lblStatus->hide();
        m_w.imgLogo->show();
        m_w.imgMbDonate->show();
        m_w.lblDown->show();
        m_w.lblCompany->show();
        m_w.lblVersion->show();
        m_w.imgFlag->clear();
        m_w.lblInfo[0]->setText(QStringLiteral("Country: Not selected"));
        m_w.lblInfo[1]->setText(QStringLiteral("Channel: Not selected"));
        return;
    }
    m_w.lblDown->hide();
    m_w.imgMbDonate->hide();
    m_w.imgLogo->hide();
    m_w.lblCompany->hide();
    m_w.lblVersion->hide();
    m_w.lblStatus->show();
}

void PlaybackController::timInfo_Timer()
{
    m_w.timDuration.start();
    switch (m_w.itInfoStep) {
    case 0:
        // Without a current item the title cannot be read and the line keeps its text.
        if (m_w.wmpKLX->hasCurrentMedia()) m_w.lblStatus->setText(m_w.wmpKLX->getItemInfo(QStringLiteral("title")));
        break;
    case 1:
        m_w.lblStatus->setText(QStringLiteral("Status: ") + m_w.wmpKLX->status());
        break;
    case 2:
        m_w.lblStatus->setText(QStringLiteral("Visit ") + modIE::ListServerAddress() + QStringLiteral("/")
                               + QStringLiteral(" for more informations..."));
        break;
    case 3:
        m_w.lblStatus->setText(QStringLiteral("Currently there are ") + m_w.vrChannelCount.toString()
                               + QStringLiteral(" channels in the list."));
        break;
    default: break;
    }
    m_w.itInfoStep = static_cast<std::int16_t>(m_w.itInfoStep + 1);
    if (m_w.itInfoStep > 3) m_w.itInfoStep = 0;
    QCoreApplication::processEvents();
}

void PlaybackController::timDuration_Timer()
{
    if (m_w.wmpKLX->hasCurrentMedia()) m_w.vrDuration = m_w.wmpKLX->getItemInfo(QStringLiteral("duration"));
    m_w.sldProgress->setMin(0);
    if (const auto max = toWhole(m_w.vrDuration)) m_w.sldProgress->setMax(*max);
    if (const auto pos = toWhole(m_w.wmpKLX->currentPosition())) m_w.sldProgress->setValue(*pos);
}

void PlaybackController::LoadStep()
{
    IMediaPlayer& wmp = *m_w.wmpKLX;
    wmp.setEnabled(true);
    wmp.setEnableContextMenu(false);
    wmp.setEnableErrorDialogs(false);
    wmp.setAutoStart(true);
    wmp.setFullScreen(false);
    wmp.setStretchToFit(false);
    wmp_ShowMute();
    m_w.sldVolume->setValue(wmp_GetVolume());
    m_w.itInfoStep = 0;
    m_w.timList.start();
}

void PlaybackController::MouseMove(int, int, double, double)
{
    m_w.ResetMenuHighlight();
}

void PlaybackController::MouseUp(int, int, double, double) {}
