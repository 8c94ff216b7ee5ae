#include "ChannelList.h"

#include "AppGlobals.h"
#include "PlayerPlatform.h"
#include "IMediaPlayer.h"
#include "ISystemPaths.h"
#include "PlaybackController.h"
#include "frmMAIN.h"
#include "modIE.h"
#include "modPATH.h"
#include "modUPDATE.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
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
    m_w.webMenu->Stop();
    m_w.webMenu->Navigate(ChannelListAddress(), modIE::kNavigateFlags);
}

void ChannelList::RunCommand(const QString& name)
{
    if (name == QStringLiteral("setproxy")) {
        m_w.showProxyDialog();
    } else if (name == QStringLiteral("reloadstreamlist")) {
        LoadStreamList();
    } else if (name == QStringLiteral("restartapp")) {
        m_w.globals().blRestartApp = vbTrue;
        m_w.close();
    }
}

void ChannelList::CountLinks(std::function<void(std::int32_t)> done)
{
    QPointer<frmMAIN> window(&m_w);
    m_w.webMenu->queryLinksLength([window, done](std::optional<int> length) {
        if (!window) return;
        const int l = length.value_or(0);
        const std::int32_t n = l > 3 ? l - 1 : 0;
        window->vrChannelCount = n;
        if (done) done(n);
    });
}

void ChannelList::BeforeNavigate2(const QString& url, bool& cancel)
{
    if (IsBlankAddress(url)) cancel = true;
    IMediaPlayer& wmp = *m_w.wmpKLX;
    if (IsCommandLink(url)) {
        wmp.stop();
        if (m_w.globals().blProxyChanged == vbTrue) wmp.close();
        cancel = true;
        RunCommand(url.mid(8));
        return;
    }
    if (IsStreamLink(url)) {
        wmp.stop();
        cancel = true;
        const QString name = url.mid(7);
        // The clicked link's text comes from the page a moment later; the stream starts
        // once it is read (or could not be), in the same order as before.
        QPointer<frmMAIN> window(&m_w);
        m_w.webMenu->queryActiveElementText([window, name](std::optional<QString> text) {
            if (!window) return;
            if (text) {
                window->lblInfo[0]->setText(QStringLiteral(" Country: ") + window->indicators.GetCountry(*text));
                window->lblInfo[1]->setText(QStringLiteral(" Channel: ") + Indicators::GetChannel(*text));
            }
            window->playback.wmp_Play(name);
        });
    }
}

void ChannelList::countAndCheck()
{
    QPointer<frmMAIN> window(&m_w);
    CountLinks([window](std::int32_t n) {
        if (window && n > 0) window->checkForUpdate();
    });
}

void ChannelList::NavigateComplete2(const QString&) { countAndCheck(); }

void ChannelList::DocumentComplete(const QString&) { countAndCheck(); }

void ChannelList::NavigateError(const QString& url, int)
{
    m_w.wmpKLX->stop();
    m_w.wmpKLX->close();
    const QString errorPage = modIE::ResourcePage(m_w.platform().paths, QStringLiteral("error.htm"));
    // The error page itself failing would otherwise bring us back here for ever. The
    // browser reports addresses encoded, so both sides are compared that way.
    if (QUrl(url).toString(QUrl::FullyEncoded) == QUrl(errorPage).toString(QUrl::FullyEncoded)) return;
    m_w.webMenu->Navigate(errorPage, modIE::kNavigateFlags);
}

bool ChannelList::oncontextmenu() { return false; }

void ChannelList::onmouseover() { m_w.ResetMenuHighlight(); }

void ChannelList::timList_Timer()
{
    m_w.timList.stop();
    const QString script = modPATH::UserFilePath(m_w.platform().paths, QStringLiteral("Velmoria.sh"));
    if (modPATH::FileExists(script) == vbTrue) QFile::remove(script);
    LoadStreamList();
}

void ChannelList::timProxy_Timer()
{
    m_w.timProxy.stop();
    if (m_w.globals().blProxyChanged == vbTrue) {
        m_w.globals().blProxyChanged = vbFalse;
        m_w.webMenu->Navigate(modIE::ResourcePage(m_w.platform().paths, QStringLiteral("proxy.htm")), modIE::kNavigateFlags);
    }
    QCoreApplication::processEvents();
}
