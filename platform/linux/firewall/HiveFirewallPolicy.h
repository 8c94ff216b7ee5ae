#pragma once
#include "platform/IFirewallPolicy.h"

class IRegistry;

// The authorised-application list of the firewall policy, kept in the machine hive
// (writable by root only). One value per application: name = image path,
// data = "path:remote addresses:Enabled|Disabled:display name".
class HiveFirewallPolicy : public IFirewallPolicy {
public:
    explicit HiveFirewallPolicy(IRegistry& registry) : m_registry(registry) {}
    bool add(const FirewallEntry& entry) override;
    bool remove(const QString& processImageFileName) override;

    static const QString kListKey;

private:
    IRegistry& m_registry;
};
