#pragma once

struct AppGlobals;
struct MainControls;
struct PlayerPlatform;

// The update check that runs whenever a channel list has loaded.
namespace modUPDATE {
void CheckForUpdate(PlayerPlatform& platform, AppGlobals& globals, MainControls& controls);
}
