// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <optional>

// Where things are on this machine. Texts come back without any trailing-separator
// normalisation; the helpers of modPATH apply the system's rules on top.
class ISystemPaths {
public:
    virtual ~ISystemPaths() = default;
    virtual QString executablePath() = 0;                          // full path of the running executable
    virtual std::optional<QString> systemDirectory() = 0;          // folder of the platform components
    virtual std::optional<QString> tempPath() = 0;                 // ends in "/"
    virtual std::optional<QString> specialFolder(int csidl) = 0;   // 8, 32, 33 known
    virtual std::optional<QString> shortPathName(const QString& path) = 0; // the path itself when it exists
    virtual QString userStateFolder() = 0;                         // per-user place for files beside the executable
    virtual QString userDataFolder() { return {}; }                // per-user place for data the player keeps; "": none
};
