// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IUrlHistory.h"

class WebEngineBrowserFactory;

// The visited-link history of the browsers' shared profile. Before the first browser
// there is no profile, and nothing to reach.
class ProfileUrlHistory : public IUrlHistory {
public:
    explicit ProfileUrlHistory(WebEngineBrowserFactory& browsers) : m_browsers(browsers) {}
    bool clearHistory() override;

private:
    WebEngineBrowserFactory& m_browsers;
};
