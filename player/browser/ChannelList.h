// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IWebBrowser.h"
#include "player/shell/IMainHost.h"
#include "player/shell/MainControls.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ISystemPaths;
class Indicators;
class PlaybackController;
struct AppGlobals;

// The channel browser's pages and the link protocol: "stream:" links play, "command:"
// links run program commands, everything else is followed.
class ChannelList : public IWebBrowserEvents {
public:
    ChannelList(MainControls& controls, IMainHost& host, AppGlobals& globals, ISystemPaths& paths,
                PlaybackController& playback, Indicators& indicators)
        : m_c(controls), m_host(host), m_globals(globals), m_paths(paths), m_playback(playback), m_indicators(indicators)
    {
    }

    void LoadStreamList();
    void RunCommand(const QString& name);
    // Counts the page's channels; the answer arrives through done (at once with doubles).
    void CountLinks(std::function<void(std::int32_t)> done);

    // A stream link's channel: the indicators from the link's text (when it could be
    // read), then the stream. The channel last played this way can be played again.
    void PlayChannel(const QString& name, const std::optional<QString>& linkText);
    bool PlayLastChannel();
    // Open URL played this address (replay plays it again): it is the last played until a
    // channel is, and what the desktop sees and replays meanwhile.
    void Opened(const QString& address, std::function<void()> replay);
    QString OpenedAddress() const { return m_opened ? m_opened->address : QString(); }

    void timList_Timer();
    void timProxy_Timer();

    static bool IsBlankAddress(const QString& url);
    static bool IsCommandLink(const QString& url);
    static bool IsStreamLink(const QString& url);
    static QString ChannelListAddress();

    // IWebBrowserEvents
    void BeforeNavigate2(const QString& url, bool& cancel) override;
    void NavigateComplete2(const QString& url) override;
    void DocumentComplete(const QString& url) override;
    void NavigateError(const QString& url, int statusCode) override;
    bool oncontextmenu() override;
    void onmouseover() override;
    void LinkHovered(const QString& url) override;

private:
    void countAndCheck();

    MainControls& m_c;
    IMainHost& m_host;
    AppGlobals& m_globals;
    ISystemPaths& m_paths;
    PlaybackController& m_playback;
    Indicators& m_indicators;
    // Page answers arrive later; they find out through this whether we are still here.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::uint64_t m_clicks = 0;   // link clicks so far: only the last one's answer counts
    struct LastChannel {
        QString name;
        std::optional<QString> linkText;
    };
    std::optional<LastChannel> m_lastChannel;
    struct LastOpened {
        QString address;
        std::function<void()> replay;
    };
    std::optional<LastOpened> m_opened;
};
