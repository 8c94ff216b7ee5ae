// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The browser's history of visited addresses.
class IUrlHistory {
public:
    virtual ~IUrlHistory() = default;
    // Forgets every visited address; false when there is no history to reach.
    virtual bool clearHistory() = 0;
};
