// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/browser/ChannelList.h"

#include "common/AddressText.h"
#include "platform/IMediaPlayer.h"
#include "platform/ISystemPaths.h"
#include "player/browser/Indicators.h"
#include "player/browser/modIE.h"
#include "player/core/AppGlobals.h"
#include "player/helpers/modPATH.h"
#include "player/playback/PlaybackController.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QUrl>

namespace {
const QString kCommand = QStringLiteral("command:");
const QString kStream = QStringLiteral("stream:");
}

QString ChannelList::ChannelListAddress() { return modIE::ListServerAddress() + QStringLiteral("/streams/streamlist11.htm"); }

bool ChannelList::IsBlankAddress(const QString& url) { return url == QStringLiteral("http:///"); }
bool ChannelList::IsCommandLink(const QString& url) { return url.left(8).toLower() == kCommand; }
bool ChannelList::IsStreamLink(const QString& url) { return url.left(7).toLower() == kStream; }

void ChannelList::LoadStreamList()
{
    m_c.webMenu->Stop();
    m_c.webMenu->Navigate(ChannelListAddress(), modIE::kNavigateFlags);
}

void ChannelList::RunCommand(const QString& name)
{
    if (name == QStringLiteral("setproxy")) {
        m_host.ShowProxyDialog();
    } else if (name == QStringLiteral("reloadstreamlist")) {
        LoadStreamList();
    } else if (name == QStringLiteral("restartapp")) {
        m_host.Close(CloseRequest::RestartApp);
    }
}

void ChannelList::CountLinks(std::function<void(std::int32_t)> done)
{
    std::weak_ptr<int> alive = m_alive;
    m_c.webMenu->queryLinksLength([this, alive, done](std::optional<int> length) {
        if (alive.expired()) return;
        const int l = length.value_or(0);
        const std::int32_t n = l > 3 ? l - 1 : 0;
        m_c.vrChannelCount = n;
        if (done) done(n);
    });
}

void ChannelList::BeforeNavigate2(const QString& url, bool& cancel)
{
    if (IsBlankAddress(url)) cancel = true;
    IMediaPlayer& wmp = *m_c.wmpKLX;
    if (IsCommandLink(url)) {
        ++m_clicks;
        wmp.stop();
        if (m_globals.blProxyChanged == vbTrue) wmp.close();
        cancel = true;
        RunCommand(url.mid(8));
        return;
    }
    if (IsStreamLink(url)) {
        wmp.stop();
        cancel = true;
        const QString name = url.mid(7);
        // The clicked link's text comes from the page a moment later (or, from a page that
        // does not answer, nothing after a while); the stream starts then, unless a Stop
        // or another click came meanwhile: the last action wins.
        std::weak_ptr<int> alive = m_alive;
        const std::uint64_t click = ++m_clicks;
        const std::uint64_t stops = m_playback.StopCount();
        m_c.webMenu->queryActiveElementText([this, alive, name, click, stops](std::optional<QString> text) {
            if (alive.expired() || m_clicks != click || m_playback.StopCount() != stops) return;
            PlayChannel(name, text);
        });
    }
}

void ChannelList::PlayChannel(const QString& name, const std::optional<QString>& linkText)
{
    if (linkText) {
        m_c.lblInfo[0]->setText(QStringLiteral(" Country: ") + m_indicators.GetCountry(*linkText));
        m_c.lblInfo[1]->setText(QStringLiteral(" Channel: ") + Indicators::GetChannel(*linkText));
    }
    m_lastChannel = LastChannel{name, linkText};
    m_opened.reset();
    m_playback.wmp_Play(name);
}

void ChannelList::Opened(const QString& address, std::function<void()> replay)
{
    m_opened = LastOpened{address, std::move(replay)};
}

bool ChannelList::PlayLastChannel()
{
    if (m_opened) {
        const std::function<void()> replay = m_opened->replay;   // may replace m_opened
        replay();
        return true;
    }
    if (!m_lastChannel) return false;
    const LastChannel last = *m_lastChannel;
    m_c.wmpKLX->stop();
    PlayChannel(last.name, last.linkText);
    return true;
}

void ChannelList::countAndCheck()
{
    CountLinks([this](std::int32_t n) {
        if (n > 0) m_host.CheckForUpdate();
    });
}

void ChannelList::NavigateComplete2(const QString&) { countAndCheck(); }

void ChannelList::DocumentComplete(const QString&) { countAndCheck(); }

void ChannelList::NavigateError(const QString& url, int)
{
    m_c.wmpKLX->stop();
    m_c.wmpKLX->close();
    const QString errorPage = modIE::ResourcePage(m_paths, QStringLiteral("error.htm"));
    const QString proxyPage = modIE::ResourcePage(m_paths, QStringLiteral("proxyerror.htm"));
    // The error page itself failing would otherwise bring us back here for ever. The
    // browser reports addresses encoded, so both sides are compared that way.
    const QString failed = QUrl(url).toString(QUrl::FullyEncoded);
    if (failed == AddressText::encoded(errorPage) || failed == AddressText::encoded(proxyPage)) return;
    // Nothing connects through a proxy switched on that cannot be used: that is the reason.
    m_c.webMenu->Navigate(m_globals.proxyUnusable ? proxyPage : errorPage, modIE::kNavigateFlags);
}

bool ChannelList::oncontextmenu() { return false; }

void ChannelList::onmouseover() { m_host.ResetMenuHighlight(); }

// A hand resting on a channel is a click in the making: the player may get ready for
// that stream, while nothing the user sees or hears changes.
void ChannelList::LinkHovered(const QString& url)
{
    if (IsStreamLink(url))
        m_c.wmpKLX->prepare(PlaybackController::StreamFolderAddress() + url.mid(7));
}

void ChannelList::timList_Timer()
{
    m_c.timList.stop();
    const QString script = modPATH::UserFilePath(m_paths, QStringLiteral("Velmoria.sh"));
    if (modPATH::FileExists(script) == vbTrue) QFile::remove(script);
    LoadStreamList();
}

void ChannelList::timProxy_Timer()
{
    m_c.timProxy.stop();
    if (m_globals.blProxyChanged == vbTrue) {
        m_globals.blProxyChanged = vbFalse;
        // A proxy switched on that cannot be used stops every connection: its page says so.
        const QString page = m_globals.proxyUnusable ? QStringLiteral("proxyerror.htm") : QStringLiteral("proxy.htm");
        m_c.webMenu->Navigate(modIE::ResourcePage(m_paths, page), modIE::kNavigateFlags);
    }
    QCoreApplication::processEvents();
}
