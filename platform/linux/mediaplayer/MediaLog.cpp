// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/MediaLog.h"

// Quiet unless asked: warnings only, and never an address (it may carry a password).
Q_LOGGING_CATEGORY(lcMedia, "velmoria.mediaplayer", QtWarningMsg)
