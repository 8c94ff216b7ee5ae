// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/linux/core/Hive.h"
#include "platform/IRegistry.h"
#include <atomic>
#include <functional>
#include <memory>

#include <QSet>

// The registry kept as hive files in the registry export text format.
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE have a file each; HKEY_CLASSES_ROOT is
// HKEY_CURRENT_USER\Software\Classes. Every write locks the hive (flock on a lock file
// beside it), reads it again, applies the change and replaces the file atomically, so
// processes writing at the same time never lose each other's values; a lock held longer
// than lockWaitMs fails the write and leaves the file as it is. Lines of a hive that
// cannot be read are kept through every rewrite; a file of which nothing can be read
// reads as empty and is set aside (never overwritten) by the next write.
class HiveRegistry : public IRegistry {
public:
    static constexpr int defaultLockWaitMs = 2000;
    HiveRegistry(QString userHiveFile, QString machineHiveFile, int lockWaitMs = defaultLockWaitMs);

    // HKCU in $VELMORIA_HKCU_DIR, else $XDG_CONFIG_HOME/velmoria/, else ~/.config/velmoria/;
    // HKLM in $VELMORIA_HKLM_DIR, else /etc/velmoria/.
    static std::unique_ptr<HiveRegistry> fromEnvironment();
    static constexpr const char* userHiveName = "hkcu.reg";
    static constexpr const char* machineHiveName = "hklm.reg";

    QString hiveFile(RegRoot root) const;

    std::optional<RegValue> readValue(RegRoot root, const QString& key, const QString& name) override;
    bool keyExists(RegRoot root, const QString& key) override;
    bool createKey(RegRoot root, const QString& key) override;
    bool writeValue(RegRoot root, const QString& key, const QString& name, const RegValue& value) override;
    bool deleteValue(RegRoot root, const QString& key, const QString& name) override;
    bool deleteKey(RegRoot root, const QString& key) override;
    QStringList subKeys(RegRoot root, const QString& key) override;
    QStringList valueNames(RegRoot root, const QString& key) override;

private:
    struct Place {
        QString file;
        QString rootName;
        QString key;   // full key path inside the hive
    };
    std::optional<Place> place(RegRoot root, const QString& key) const;
    std::optional<Hive> load(const Place& p) const;
    std::optional<Hive> parsed(const QByteArray& text, const Place& p) const;
    bool modify(const Place& p, const std::function<bool(Hive&)>& change);

    QString m_userFile;
    QString m_machineFile;
    int m_lockWaitMs;
    mutable QSet<QString> m_warned;   // hives whose unreadable lines were reported
    // Waits for a lock that were given up on and are still blocked in their thread.
    std::shared_ptr<std::atomic<int>> m_pendingWaits = std::make_shared<std::atomic<int>>(0);
};
