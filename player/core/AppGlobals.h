// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/Booleans.h"
#include <QString>
#include <QVariant>
#include <cstdint>

// The player's process-wide state: created once by the program and handed to the
// modules that read or write it.
struct AppGlobals {
    VBool blRestartApp = vbFalse;
    VBool blProxyChanged = vbFalse;
    QString stProxyHost;
    QString stProxyPort;
    std::int16_t itProxyEnable = 0;
    bool proxyUnusable = false;   // switched on, but the stored address and port cannot be used
    QVariant vrZoom;
    VBool blInTray = vbFalse;
    QString stNewVersion;
};
