// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/ISystemPaths.h"
#include <QMap>

// Settable paths; unset ones fail the way the real service does.
class FakeSystemPaths : public ISystemPaths {
public:
    QString exePath = QStringLiteral("/opt/velmoria/velmoria");
    std::optional<QString> systemDir = QStringLiteral("/opt/velmoria/components");
    std::optional<QString> temp = QStringLiteral("/tmp/");
    QMap<int, QString> special;                 // csidl -> folder
    QMap<QString, QString> shortNames;          // path -> short form; unlisted paths fail
    QString stateFolder = QStringLiteral("/home/user/.local/state/velmoria/");
    QStringList shortPathAsked;
    QString dataFolder;                         // "": the player keeps no data

    QString executablePath() override { return exePath; }
    std::optional<QString> systemDirectory() override { return systemDir; }
    std::optional<QString> tempPath() override { return temp; }
    std::optional<QString> specialFolder(int csidl) override
    {
        if (!special.contains(csidl)) return std::nullopt;
        return special.value(csidl);
    }
    std::optional<QString> shortPathName(const QString& path) override
    {
        shortPathAsked << path;
        if (!shortNames.contains(path)) return std::nullopt;
        return shortNames.value(path);
    }
    QString userStateFolder() override { return stateFolder; }
    QString userDataFolder() override { return dataFolder; }
};
