#include "player/update/modUPDATE.h"

namespace modUPDATE {

// The update file is read by its own change; until then a loaded list checks nothing.
void CheckForUpdate(PlayerPlatform&, AppGlobals&, MainControls&) {}

}
