// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/core/LinuxShell.h"

#include <QProcess>

LinuxShell::LinuxShell(QString opener) : m_opener(std::move(opener)) {}

std::int32_t LinuxShell::shellExecute(const QString& target, int /*showMode: the desktop decides*/)
{
    if (target.isEmpty() || target.contains(QChar(0))) return notFound;
    return QProcess::startDetached(m_opener, {target}) ? started : notFound;
}

bool LinuxShell::startScript(const QString& scriptPath, const QStringList& arguments)
{
    if (scriptPath.isEmpty()) return false;
    return QProcess::startDetached(QStringLiteral("/bin/sh"), QStringList{scriptPath} + arguments);
}
