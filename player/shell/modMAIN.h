// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "common/Booleans.h"
#include <QString>
#include <QVariant>
#include <cstdint>

struct AppGlobals;
struct PlayerPlatform;
class IMediaPlayer;
class INetworkProxy;
class IRegistry;

// The program's own version and the media player's, the proxy settings, and the one
// way into the tweaks.
namespace modMAIN {

inline constexpr char kProgramTitle[] = "Velmoria - Rare KLX Player";

QString GetAppVersion();
QVariant GetWmpFileVersion(PlayerPlatform& platform);
QVariant GetWmpVersion(const IMediaPlayer* control);
// Also takes the stored setting into use for the program's own connections.
void ProxyLoad(IRegistry& registry, INetworkProxy& proxy, AppGlobals& globals);
void RunTweak(PlayerPlatform& platform, const IMediaPlayer* control, std::int16_t itIndex, VBool blExecAll);

// First two characters, trimmed, every "." deleted: "12.0.2.0" gives "12".
QString MajorVersionText(const QString& versionText);

}
