#pragma once
#include "IShell.h"
#include <QList>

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
};
