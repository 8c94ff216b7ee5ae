// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>

// The listening socket systemd hands over when a socket unit starts the server on the
// first connection (LISTEN_PID, LISTEN_FDS; the first socket is descriptor 3).
namespace SocketActivation {
// The descriptor, when this process was given a listening stream socket; the variables
// are cleared either way, so that a child never takes them for its own.
std::optional<int> listeningSocket();
}
