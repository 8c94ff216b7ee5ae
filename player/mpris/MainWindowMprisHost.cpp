// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/mpris/MainWindowMprisHost.h"

#include "platform/IMediaPlayer.h"
#include "player/browser/CountryFlags.h"
#include "player/browser/Indicators.h"
#include "controls/Slider.h"
#include "player/shell/frmMAIN.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <utility>

namespace {
// What follows the caption of an indicator line (" Country: Canada"), "" for the
// line of no selection.
QString afterCaption(const QLabel* line)
{
    const QString text = line->text();
    if (text.endsWith(QLatin1String(": Not selected"))) return QString();
    const qsizetype colon = text.indexOf(QLatin1String(": "));
    return colon < 0 ? QString() : text.mid(colon + 2);
}
}

MainWindowMprisHost::MainWindowMprisHost(frmMAIN& window, QString flagFolder)
    : m_w(window), m_flagFolder(std::move(flagFolder))
{
}

// From the notification area too: the icon goes as the window comes back.
void MainWindowMprisHost::raiseWindow() { m_w.Restore(); }

void MainWindowMprisHost::closeWindow() { m_w.Close(CloseRequest::User); }
void MainWindowMprisHost::stopPlayback() { m_w.playback.cmdStop_Click(); }
bool MainWindowMprisHost::pausePlayback() { return m_w.livePause.Pause(); }
bool MainWindowMprisHost::resumePlayback() { return m_w.livePause.Resume(); }
bool MainWindowMprisHost::playLastChannel() { return m_w.channelList.PlayLastChannel(); }
QString MainWindowMprisHost::openedAddress() const { return m_w.channelList.OpenedAddress(); }
int MainWindowMprisHost::volume() const { return m_w.sldVolume->Value(); }
void MainWindowMprisHost::setVolume(int volume) { m_w.sldVolume->setValue(volume); }
QString MainWindowMprisHost::streamUrl() const { return m_w.wmpKLX->URL(); }
QString MainWindowMprisHost::country() const { return afterCaption(m_w.lblInfo[0]); }
QString MainWindowMprisHost::channel() const { return afterCaption(m_w.lblInfo[1]); }

QString MainWindowMprisHost::sleepTimerText() const { return m_w.sleepTimer.minutesText(); }

QString MainWindowMprisHost::flagPicture() const
{
    const QPixmap flag = m_w.imgFlag->pixmap();
    if (flag.isNull() || m_flagFolder.isEmpty()) return QString();
    // The flag shown is one of the window's flag store, named by its place there.
    for (int i = 0; i < Indicators::kFlagCount; ++i) {
        const QLabel* store = m_w.imgFlags[static_cast<std::size_t>(i)];
        if (!store || store->pixmap().cacheKey() != flag.cacheKey()) continue;
        const QString path = m_flagFolder + QStringLiteral("/flag-%1.png").arg(i);
        if (QFileInfo::exists(path) || (QDir().mkpath(m_flagFolder) && flag.save(path, "PNG"))) return path;
        return QString();
    }
    // Else one of the machine's flag set, named by its country's code.
    const QString code = m_w.countryFlags().codeOf(country());
    if (code.isEmpty()) return QString();
    const QString path = m_flagFolder + QStringLiteral("/flag-%1.png").arg(code);
    if (QFileInfo::exists(path) || (QDir().mkpath(m_flagFolder) && flag.save(path, "PNG"))) return path;
    return QString();
}
