// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entry points of mediaplayer.so, shared by the component and its loader.
// The component and the program are built together, so objects may cross the boundary;
// the number below changes whenever IMediaPlayer's layout does.
class IMediaPlayer;
class IRegistry;
class QWidget;

#define VELMORIA_MEDIAPLAYER_API 5

extern "C" {
// Returns VELMORIA_MEDIAPLAYER_API of the build that made the library.
typedef int (*VelmoriaMediaPlayerApiFn)();
// A new control on a usable libmpv, or nullptr; the caller owns it. The control reads the
// user's proxy setting from registry (which outlives it) at every new media; nullptr: direct.
typedef IMediaPlayer* (*VelmoriaMediaPlayerCreateFn)(QWidget* parent, IRegistry* registry);
// "12.0.<client api major>.<minor>" of the libmpv in use, or "0" when it is unusable.
typedef const char* (*VelmoriaMediaPlayerVersionFn)();
}

#define VELMORIA_MEDIAPLAYER_API_SYMBOL "velmoria_mediaplayer_api"
#define VELMORIA_MEDIAPLAYER_CREATE_SYMBOL "velmoria_mediaplayer_create"
#define VELMORIA_MEDIAPLAYER_VERSION_SYMBOL "velmoria_mediaplayer_version"
