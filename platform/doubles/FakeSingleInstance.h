// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/ISingleInstance.h"
#include <QStringList>

// Claims succeed unless another instance is said to run.
class FakeSingleInstance : public ISingleInstance {
public:
    bool otherRunning = false;
    QStringList claimed;

    bool claim(const QString& programName) override
    {
        claimed << programName;
        return !otherRunning;
    }
};
