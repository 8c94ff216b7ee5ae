// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The firewall's list of applications allowed through, for the current profile.
struct FirewallEntry {
    QString Name;
    QString ProcessImageFileName;
    int IPVersion = 2;
    QString RemoteAddresses = QStringLiteral("*");
    int scope = 0;
    bool Enabled = true;
};

class IFirewallPolicy {
public:
    virtual ~IFirewallPolicy() = default;
    virtual bool add(const FirewallEntry& entry) = 0;
    virtual bool remove(const QString& processImageFileName) = 0;
};
