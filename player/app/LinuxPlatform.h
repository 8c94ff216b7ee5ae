// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "player/core/PlayerPlatform.h"
#include <memory>

// The player's real platform services on Linux, built once per process.
class LinuxPlatform {
public:
    LinuxPlatform();
    ~LinuxPlatform();
    PlayerPlatform& platform();
    // Starts loading the media component in the background (see MediaPlayerLoader).
    void preloadMedia();

private:
    struct Services;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<PlayerPlatform> m_platform;
};
