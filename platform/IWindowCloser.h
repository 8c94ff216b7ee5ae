// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <cstdint>

// Top-level windows of the desktop, for the window closer.
class IWindowCloser {
public:
    virtual ~IWindowCloser() = default;
    // Finds one top-level window; an empty class or title matches any. Whole text,
    // letter case ignored. Returns 0 when none is found.
    virtual std::uint64_t findWindow(const QString& className, const QString& title) = 0;
    // Asks the window to close and waits briefly for it to go; never hangs.
    virtual bool closeWindow(std::uint64_t window) = 0;
};
