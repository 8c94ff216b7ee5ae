// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IShell.h"

// Opens a target with the desktop's default handler through xdg-open, started detached
// with the target as its single argument (never through a shell).
class LinuxShell : public IShell {
public:
    explicit LinuxShell(QString opener = QStringLiteral("xdg-open"));
    std::int32_t shellExecute(const QString& target, int showMode) override;
    bool startScript(const QString& scriptPath, const QStringList& arguments) override;

    static constexpr std::int32_t started = 33;
    static constexpr std::int32_t notFound = 2;

private:
    QString m_opener;
};
