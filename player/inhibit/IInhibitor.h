// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The session's lock against sleeping and idling, held for a reason the desktop shows.
class IInhibitor {
public:
    virtual ~IInhibitor() = default;
    // Takes the lock unless it is held already.
    virtual void hold(const QString& reason) = 0;
    virtual void release() = 0;
};
