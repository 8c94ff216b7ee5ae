// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/firewall/HiveFirewallPolicy.h"
#include "platform/IRegistry.h"

const QString HiveFirewallPolicy::kListKey = QStringLiteral(
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile\\"
    "AuthorizedApplications\\List");

QString HiveFirewallPolicy::entryKey(const QString& processImageFileName)
{
    QString name;
    for (const QChar c : processImageFileName) {
        if (c == u'\\' || c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            name += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            name += c;
    }
    return kListKey + u'\\' + name;
}

bool HiveFirewallPolicy::add(const FirewallEntry& entry)
{
    if (entry.ProcessImageFileName.isEmpty()) return false;
    const QString key = entryKey(entry.ProcessImageFileName);
    const RegRoot hklm = RegRoot::LocalMachine;
    // Without the machine's rights the first write fails and nothing more is tried.
    return m_registry.writeValue(hklm, key, QStringLiteral("Name"), RegValue::sz(entry.Name))
           && m_registry.writeValue(hklm, key, QStringLiteral("ProcessImageFileName"),
                                    RegValue::sz(entry.ProcessImageFileName))
           && m_registry.writeValue(hklm, key, QStringLiteral("IPVersion"),
                                    RegValue::dw(static_cast<quint32>(entry.IPVersion)))
           && m_registry.writeValue(hklm, key, QStringLiteral("RemoteAddresses"), RegValue::sz(entry.RemoteAddresses))
           && m_registry.writeValue(hklm, key, QStringLiteral("scope"),
                                    RegValue::dw(static_cast<quint32>(entry.scope)))
           && m_registry.writeValue(hklm, key, QStringLiteral("Enabled"),
                                    RegValue::dw(entry.Enabled ? 0xFFFFFFFFu : 0u));
}

bool HiveFirewallPolicy::remove(const QString& processImageFileName)
{
    if (processImageFileName.isEmpty()) return false;
    const QString key = entryKey(processImageFileName);
    // An entry that is not there leaves the hive untouched: no write at all.
    if (!m_registry.keyExists(RegRoot::LocalMachine, key)) return false;
    return m_registry.deleteKey(RegRoot::LocalMachine, key);
}
