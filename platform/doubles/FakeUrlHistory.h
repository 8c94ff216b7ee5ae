// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IUrlHistory.h"
#include <QStringList>

// Counts the clears; answers with a settable result.
class FakeUrlHistory : public IUrlHistory {
public:
    int clears = 0;
    bool result = true;
    QStringList* log = nullptr;   // "history clear", when given
    bool clearHistory() override
    {
        ++clears;
        if (log) log->append(QStringLiteral("history clear"));
        return result;
    }
};
