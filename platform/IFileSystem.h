// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

// Files and folders the way the script host's file system object offers them. A pattern
// is a folder, "/", and a name with the wildcards "*" and "?" (case ignored; "*.*" is
// every name). No operation follows a symbolic link in the last part of the path it is
// given, nor descends through one.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // Deletes the files (not folders) of the folder whose names match, in name order,
    // read-only ones too when forced; stops at the first that cannot be deleted. False
    // when nothing matched or a delete failed.
    virtual bool deleteFile(const QString& pattern, bool force) = 0;
    // Names of the folder's subfolders and of its files, hidden ones included, in name
    // order; empty when the folder cannot be read.
    virtual QStringList subFolders(const QString& folder) = 0;
    virtual QStringList files(const QString& folder) = 0;
    // File attributes by their numbers: 1 read-only, 2 hidden, 4 system, 32 archive.
    virtual bool setAttributes(const QString& path, int attributes) = 0;
    // The folder with everything in it; forced, read-only contents too.
    virtual bool deleteFolder(const QString& path, bool force) = 0;
    // As files and deleteFile, but a file that a running program may be using is neither
    // listed nor deleted, and passing it over is no failure (for a shared temporary folder).
    virtual QStringList filesNotInUse(const QString& folder) = 0;
    virtual bool deleteFilesNotInUse(const QString& pattern, bool force) = 0;
};
