// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IFileSystem.h"

// Files and folders on this machine, with descriptor-relative calls so that no symbolic
// link is followed out of the folder a caller names. Two rules keep the tweaks to what
// belongs to the user: in a folder with the sticky bit (a shared temporary folder) only
// the user's own entries are deleted, whatever the user's rights; and attributes change
// only on the user's own entries. A folder walk never crosses into another file system.
class LinuxFileSystem : public IFileSystem {
public:
    bool deleteFile(const QString& pattern, bool force) override;
    QStringList subFolders(const QString& folder) override;
    QStringList files(const QString& folder) override;
    bool setAttributes(const QString& path, int attributes) override;
    bool deleteFolder(const QString& path, bool force) override;
    // In use: see FilesInUse.
    QStringList filesNotInUse(const QString& folder) override;
    bool deleteFilesNotInUse(const QString& pattern, bool force) override;

    // "*" and "?" as the system matches them, case ignored; "*.*" matches every name.
    static bool matches(const QString& pattern, const QString& name);
};
