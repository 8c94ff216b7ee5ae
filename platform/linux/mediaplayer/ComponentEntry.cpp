// SPDX-License-Identifier: GPL-3.0-or-later
// The entry points of mediaplayer.so. Nothing thrown inside may cross them.
#include "platform/linux/mediaplayer/MediaPlayerAbi.h"
#include "platform/linux/mediaplayer/MediaPlayerControl.h"

#include <QByteArray>

#define VELMORIA_EXPORT extern "C" __attribute__((visibility("default")))

VELMORIA_EXPORT int velmoria_mediaplayer_api()
{
    return VELMORIA_MEDIAPLAYER_API;
}

VELMORIA_EXPORT IMediaPlayer* velmoria_mediaplayer_create(QWidget* parent, IRegistry* registry)
{
    try {
        return MediaPlayerControl::create(parent, registry);
    } catch (...) {
        return nullptr;
    }
}

VELMORIA_EXPORT const char* velmoria_mediaplayer_version()
{
    try {
        static const QByteArray version = MediaPlayerControl::libraryVersion().toLatin1();
        return version.constData();
    } catch (...) {
        return "0";
    }
}
