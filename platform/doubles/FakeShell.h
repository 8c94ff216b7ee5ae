// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IShell.h"
#include <QList>
#include <QStringList>

// Records every open; answers with a settable result.
class FakeShell : public IShell {
public:
    struct Call {
        QString target;
        int showMode;
    };
    QList<Call> calls;
    std::int32_t result = 33;

    std::int32_t shellExecute(const QString& target, int showMode) override
    {
        calls.append({target, showMode});
        return result;
    }

    QList<QStringList> scripts;   // script path, then its arguments
    bool scriptStarts = true;
    bool startScript(const QString& scriptPath, const QStringList& arguments) override
    {
        scripts.append(QStringList{scriptPath} + arguments);
        return scriptStarts;
    }
};
