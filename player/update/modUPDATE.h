// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <functional>

class WrapLabel;
struct AppGlobals;
struct MainControls;
struct PlayerPlatform;

// The update check that runs whenever a channel list has loaded: the list server's
// update file names the newest release; a newer one shows the notice in lblDown.
namespace modUPDATE {

// Checks with the window's notice label.
void CheckForUpdate(PlayerPlatform& platform, AppGlobals& globals, MainControls& controls);

// Starts the download and returns; the decision follows when it has ended (within the
// download layer's bound), then done runs. The label may be gone by then.
void CheckForUpdate(PlayerPlatform& platform, AppGlobals& globals, WrapLabel* lblDown, std::function<void()> done = {});
void ReadUpdateFile(PlayerPlatform& platform, AppGlobals& globals, WrapLabel* lblDown);
void ShowUpdateNotice(AppGlobals& globals, WrapLabel* lblDown);

QString UpdateFileAddress();   // list server + "/velmoria.upd"
}
