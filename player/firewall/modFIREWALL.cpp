// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/firewall/modFIREWALL.h"
#include "platform/IFirewallPolicy.h"

namespace modFIREWALL {

void FirewallAddApplication(IFirewallPolicy& firewall, const QString& name, const QString& path)
{
    FirewallEntry entry;
    entry.Name = name;
    entry.ProcessImageFileName = path;
    entry.IPVersion = 2;
    entry.RemoteAddresses = QStringLiteral("*");
    entry.scope = 0;
    entry.Enabled = true;
    firewall.add(entry);   // the result is not used: the installer goes on either way
}

void FirewallRemoveApplication(IFirewallPolicy& firewall, const QString& path)
{
    firewall.remove(path);
}

}
