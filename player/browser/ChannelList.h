#pragma once
#include "IWebBrowser.h"
#include <QString>
#include <cstdint>
#include <functional>

class frmMAIN;

// The channel browser's pages and the link protocol: "stream:" links play, "command:"
// links run program commands, everything else is followed.
class ChannelList : public IWebBrowserEvents {
public:
    explicit ChannelList(frmMAIN& window) : m_w(window) {}

    void LoadStreamList();
    void RunCommand(const QString& name);
    // Counts the page's channels; the answer arrives through done (at once with doubles).
    void CountLinks(std::function<void(std::int32_t)> done);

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

private:
    void countAndCheck();
    frmMAIN& m_w;
};
