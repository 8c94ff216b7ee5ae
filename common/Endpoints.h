// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// Hosts of the maker's endpoints as "host[:port]": build settings, each overridable
// by its environment variable so that tests and the demo use a loopback server.
namespace Endpoints {
QString listServer();      // VELMORIA_LIST_SERVER
QString listServerAlt();   // VELMORIA_LIST_SERVER_ALT
QString site();            // VELMORIA_SITE
QString siteAlt();         // VELMORIA_SITE_ALT
QString fallbackServer();  // VELMORIA_FALLBACK_SERVER
}
