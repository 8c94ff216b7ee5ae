// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/Booleans.h"
#include <QVariant>
#include <cstdint>

struct PlayerPlatform;

// The tweak library: one entry point runs a tweak by number, or every menu tweak.
class clsFUNCTIONS {
public:
    explicit clsFUNCTIONS(PlayerPlatform& platform) : m_platform(platform) {}
    void OpenPlugIn(const QVariant& vrWmpVersion, std::int16_t itIndex, VBool blExecAll);

private:
    void runOne(const QVariant& vrWmpVersion, std::int16_t itIndex);
    void ClearListServerCache(const QVariant& vrWmpVersion);
    void DisableHotmail();
    void HideMessenger();
    void DisableRunOncePage();
    void DisableClickSound();
    void ClearTypedUrls();
    void ClearCookies();
    VBool ClearHistory();
    void ClearTemporaryInternetFiles();
    void DisableWmpRecentList();
    void ClearWmpRecentList();
    void ClearRecentDocuments();
    void ClearTemporaryFolder();
    void StartRestartScript();

    PlayerPlatform& m_platform;
};
