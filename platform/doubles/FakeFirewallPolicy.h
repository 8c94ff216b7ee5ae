// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IFirewallPolicy.h"
#include <QList>
#include <QStringList>

// The firewall for tests: keeps entries in a list and records calls in order.
class FakeFirewallPolicy : public IFirewallPolicy {
public:
    QList<FirewallEntry> entries;
    QStringList calls;   // "add <path>", "remove <path>"

    bool add(const FirewallEntry& entry) override
    {
        calls.append(QStringLiteral("add ") + entry.ProcessImageFileName);
        entries.append(entry);
        return true;
    }
    bool remove(const QString& path) override
    {
        calls.append(QStringLiteral("remove ") + path);
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (entries[i].ProcessImageFileName == path) {
                entries.removeAt(i);
                return true;
            }
        return false;
    }
};
