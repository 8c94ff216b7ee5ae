// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IWebBrowser.h"

class IShell;

// Events of the hidden sponsor browser. Nobody can see that browser, so whatever its page
// asks to show (a new window, a navigation away from the page) goes to the desktop's web
// browser instead, and the sponsor page stays where it is.
class SponsorLinks : public IWebBrowserEvents {
public:
    explicit SponsorLinks(IShell& shell) : m_shell(shell) {}

    void BeforeNavigate2(const QString& url, bool& cancel) override;
    void NavigateComplete2(const QString&) override {}
    void DocumentComplete(const QString&) override {}
    void NavigateError(const QString&, int) override {}
    bool oncontextmenu() override { return false; }
    void onmouseover() override {}
    void NewWindow3(const QString& url) override;

private:
    void openOutside(const QString& url);

    IShell& m_shell;
};
