// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Tells whether another process of the same program already runs for this user.
class ISingleInstance {
public:
    virtual ~ISingleInstance() = default;
    // True when this process is the only one; the claim lasts until the object goes.
    virtual bool claim(const QString& programName) = 0;
};
