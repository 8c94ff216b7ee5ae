// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

class IFirewallPolicy;

// The player's firewall exceptions, added and removed by the installer's switches.
namespace modFIREWALL {
void FirewallAddApplication(IFirewallPolicy& firewall, const QString& name, const QString& path);
void FirewallRemoveApplication(IFirewallPolicy& firewall, const QString& path);
}
