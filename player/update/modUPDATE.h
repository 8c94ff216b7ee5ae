#pragma once

class frmMAIN;

// The update check that runs whenever a channel list has loaded.
namespace modUPDATE {
void CheckForUpdate(frmMAIN& window);
}
