// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IFirewallPolicy.h"

class IRegistry;

// The authorised-application list of the firewall policy, kept in the machine hive
// (writable by root only). One key per application below the list key, named by its
// image path, holding the entry's properties in the order they are set: Name,
// ProcessImageFileName, IPVersion, RemoteAddresses, scope, Enabled (0 or -1).
class HiveFirewallPolicy : public IFirewallPolicy {
public:
    explicit HiveFirewallPolicy(IRegistry& registry) : m_registry(registry) {}
    bool add(const FirewallEntry& entry) override;
    bool remove(const QString& processImageFileName) override;

    static const QString kListKey;
    // The entry's key below the list key: the path, with "\", "%" and control characters
    // written as %XX, since a key name cannot hold them.
    static QString entryKey(const QString& processImageFileName);

private:
    IRegistry& m_registry;
};
