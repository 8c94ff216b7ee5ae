// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/mediaplayer/MediaLog.h"

Q_LOGGING_CATEGORY(lcMedia, "velmoria.mediaplayer")
