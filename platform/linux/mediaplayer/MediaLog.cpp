#include "platform/linux/mediaplayer/MediaLog.h"

Q_LOGGING_CATEGORY(lcMedia, "velmoria.mediaplayer")
