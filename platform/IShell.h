// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// Opens a document, web or mail address with the desktop's default handler.
class IShell {
public:
    virtual ~IShell() = default;
    // Returns a value above 32 on success, as the system's callers expect; 0 or a small code on failure.
    virtual std::int32_t shellExecute(const QString& target, int showMode) = 0;
    // Runs a script of the program's own with the system shell, detached, the arguments
    // passed as they are. True when it started.
    virtual bool startScript(const QString& scriptPath, const QStringList& arguments) = 0;
};
