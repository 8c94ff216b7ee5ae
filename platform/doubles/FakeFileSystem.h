// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/IFileSystem.h"
#include <QMap>
#include <QStringList>

// Records every call in order ("deleteFile <pattern>", ...), also in a log shared with
// other doubles when given one; listings and results are set by the test.
class FakeFileSystem : public IFileSystem {
public:
    QStringList calls;
    QStringList* log = nullptr;
    QMap<QString, QStringList> folders;      // folder -> subfolder names
    QMap<QString, QStringList> fileLists;    // folder -> file names
    QMap<QString, QStringList> idleLists;    // folder -> names of files not in use; else fileLists
    bool result = true;

    void record(const QString& call)
    {
        calls.append(call);
        if (log) log->append(call);
    }

    bool deleteFile(const QString& pattern, bool force) override
    {
        record(QStringLiteral("deleteFile ") + pattern + (force ? QStringLiteral(" force") : QString()));
        return result;
    }
    QStringList subFolders(const QString& folder) override
    {
        record(QStringLiteral("subFolders ") + folder);
        return folders.value(folder);
    }
    QStringList files(const QString& folder) override
    {
        record(QStringLiteral("files ") + folder);
        return fileLists.value(folder);
    }
    bool setAttributes(const QString& path, int attributes) override
    {
        record(QStringLiteral("setAttributes ") + path + u' ' + QString::number(attributes));
        return result;
    }
    bool deleteFolder(const QString& path, bool force) override
    {
        record(QStringLiteral("deleteFolder ") + path + (force ? QStringLiteral(" force") : QString()));
        return result;
    }
    QStringList filesNotInUse(const QString& folder) override
    {
        record(QStringLiteral("filesNotInUse ") + folder);
        return idleLists.contains(folder) ? idleLists.value(folder) : fileLists.value(folder);
    }
    bool deleteFilesNotInUse(const QString& pattern, bool force) override
    {
        record(QStringLiteral("deleteFilesNotInUse ") + pattern + (force ? QStringLiteral(" force") : QString()));
        return result;
    }
};
