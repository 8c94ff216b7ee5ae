// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/ISystemPaths.h"

// Where things are on a Linux desktop (XDG folders; the components beside the executable).
class LinuxSystemPaths : public ISystemPaths {
public:
    QString executablePath() override;
    std::optional<QString> systemDirectory() override;   // $VELMORIA_SYSTEM_DIR, else <exe folder>/components
    std::optional<QString> tempPath() override;          // $TMPDIR, else /tmp; ends in "/"
    std::optional<QString> specialFolder(int csidl) override;
    std::optional<QString> shortPathName(const QString& path) override;
    QString userStateFolder() override;                  // $XDG_STATE_HOME/velmoria/

    static constexpr int csidlRecent = 8;
    static constexpr int csidlInternetCache = 32;
    static constexpr int csidlCookies = 33;
    static constexpr int csidlMyMusic = 13;
};
