// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLoggingCategory>

// What the media component has to say: "velmoria.mediaplayer" (QT_LOGGING_RULES
// switches it; the core's own log lines come as debug messages when VELMORIA_MPV_LOG asks).
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
