// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <cstdint>

class IWebBrowser;
class ISystemPaths;
struct AppGlobals;
struct PlayerPlatform;

// The channel browser's set-up and the addresses of the resource library's pages.
namespace modIE {
inline constexpr int kNavigateFlags = 14;  // no history entry, no cache read or write
void PrepareBrowser(IWebBrowser& web, AppGlobals& globals);
QString ResourcePage(ISystemPaths& paths, const QString& page);  // "res://" + folder + "velmoria.rcc/" + page
QString ListServerAddress();                                     // "http://" + host
// Stores host + ":" + port and the enable value as the user's proxy, then reads them back.
void ApplyProxy(PlayerPlatform& platform, AppGlobals& globals, const QString& host, const QString& port,
                std::int16_t enable);
}
