// SPDX-License-Identifier: GPL-3.0-or-later
// The firewall entries through the machine hive in a temporary place.
#include "platform/linux/firewall/HiveFirewallPolicy.h"
#include "platform/linux/core/HiveRegistry.h"
#include "player/firewall/modFIREWALL.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FirewallTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    HiveRegistry registry{dir.path() + "/hkcu/hkcu.reg", dir.path() + "/hklm/hklm.reg"};
    HiveFirewallPolicy firewall{registry};
    QString hive() const { return dir.path() + "/hklm/hklm.reg"; }
    QString key(const QString& path) const { return HiveFirewallPolicy::entryKey(path); }
};

TEST_F(FirewallTest, AnEntryHoldsEveryPropertyInTheOrderSet)
{
    modFIREWALL::FirewallAddApplication(firewall, "Velmoria - Rare KLX Player", "/opt/velmoria/velmoria");
    const QString k = key("/opt/velmoria/velmoria");
    EXPECT_EQ(registry.valueNames(RegRoot::LocalMachine, k),
              (QStringList{"Name", "ProcessImageFileName", "IPVersion", "RemoteAddresses", "scope", "Enabled"}));
    EXPECT_TRUE(registry.readValue(RegRoot::LocalMachine, k, "Name") == RegValue::sz("Velmoria - Rare KLX Player"));
    EXPECT_TRUE(registry.readValue(RegRoot::LocalMachine, k, "ProcessImageFileName")
                == RegValue::sz("/opt/velmoria/velmoria"));
    EXPECT_TRUE(registry.readValue(RegRoot::LocalMachine, k, "IPVersion") == RegValue::dw(2));
    EXPECT_TRUE(registry.readValue(RegRoot::LocalMachine, k, "RemoteAddresses") == RegValue::sz("*"));
    EXPECT_TRUE(registry.readValue(RegRoot::LocalMachine, k, "scope") == RegValue::dw(0));
    EXPECT_TRUE(registry.readValue(RegRoot::LocalMachine, k, "Enabled") == RegValue::dw(0xFFFFFFFF));
}

TEST_F(FirewallTest, PathsThatAKeyCannotHoldAsTheyAreStillGetTheirOwnEntry)
{
    const QStringList paths{"/opt/a b/velmoria", "/opt/a\\b/velmoria", "/opt/a%5Cb/velmoria"};
    for (const QString& p : paths) modFIREWALL::FirewallAddApplication(firewall, "X", p);
    for (const QString& p : paths)
        EXPECT_TRUE(registry.readValue(RegRoot::LocalMachine, key(p), "ProcessImageFileName") == RegValue::sz(p)) << p.toStdString();
    modFIREWALL::FirewallRemoveApplication(firewall, "/opt/a\\b/velmoria");
    EXPECT_FALSE(registry.keyExists(RegRoot::LocalMachine, key("/opt/a\\b/velmoria")));
    EXPECT_TRUE(registry.keyExists(RegRoot::LocalMachine, key("/opt/a%5Cb/velmoria")));
}

TEST_F(FirewallTest, RemovingAnEntryThatIsNotThereChangesNothing)
{
    modFIREWALL::FirewallAddApplication(firewall, "Velmoria - Rare KLX Player", "/opt/velmoria/velmoria");
    const QByteArray before = readAll(hive());
    const QDateTime stamp = QFileInfo(hive()).lastModified();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_FALSE(firewall.remove("/opt/velmoria/other"));
    modFIREWALL::FirewallRemoveApplication(firewall, "/opt/velmoria/velmoria.rcc");
    EXPECT_EQ(readAll(hive()), before);
    EXPECT_EQ(QFileInfo(hive()).lastModified(), stamp);
    EXPECT_FALSE(QFile::exists(hive() + ".corrupt"));

    modFIREWALL::FirewallRemoveApplication(firewall, "/opt/velmoria/velmoria");
    EXPECT_FALSE(registry.keyExists(RegRoot::LocalMachine, key("/opt/velmoria/velmoria")));
}

TEST_F(FirewallTest, WithoutTheMachinesRightsNothingIsWrittenAnywhere)
{
    // The machine hive's folder cannot be made: the first write fails, nothing follows.
    QFile blocker(dir.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    HiveRegistry blockedRegistry{dir.path() + "/hkcu/hkcu.reg", dir.path() + "/blocked/hklm/hklm.reg"};
    HiveFirewallPolicy blocked{blockedRegistry};
    modFIREWALL::FirewallAddApplication(blocked, "Velmoria - Rare KLX Player", "/opt/velmoria/velmoria");
    modFIREWALL::FirewallRemoveApplication(blocked, "/opt/velmoria/velmoria");
    EXPECT_FALSE(QFile::exists(dir.path() + "/hkcu/hkcu.reg"));
    EXPECT_FALSE(blockedRegistry.keyExists(RegRoot::LocalMachine, key("/opt/velmoria/velmoria")));
}

}  // namespace
