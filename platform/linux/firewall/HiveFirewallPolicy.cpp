#include "platform/linux/firewall/HiveFirewallPolicy.h"
#include "platform/IRegistry.h"

const QString HiveFirewallPolicy::kListKey = QStringLiteral(
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile\\"
    "AuthorizedApplications\\List");

bool HiveFirewallPolicy::add(const FirewallEntry& entry)
{
    if (entry.ProcessImageFileName.isEmpty()) return false;
    const QString data = entry.ProcessImageFileName + QLatin1Char(':') + entry.RemoteAddresses + QLatin1Char(':')
                         + (entry.Enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")) + QLatin1Char(':')
                         + entry.Name;
    return m_registry.writeValue(RegRoot::LocalMachine, kListKey, entry.ProcessImageFileName, RegValue::sz(data));
}

bool HiveFirewallPolicy::remove(const QString& processImageFileName)
{
    if (!m_registry.readValue(RegRoot::LocalMachine, kListKey, processImageFileName)) return false;
    return m_registry.deleteValue(RegRoot::LocalMachine, kListKey, processImageFileName);
}
